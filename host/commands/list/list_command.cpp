/*
 * Prints what listModuleFolder found in a folder, either as JSON through listJson or as an aligned
 * table. The table takes two passes over the same rows: the first finds the width of each column,
 * the second prints. rowsOf supplies the five padded columns and buildText the last one, which
 * needs no padding.
 */
#include "host/commands/list/list_command.h"

#include <algorithm>
#include <array>
#include <iomanip>

#include "host/commands/list/list_json.h"
#include "host/commands/list/module_folder.h"

namespace semhost {

namespace {

constexpr const char* kUnknown = "-";

// The build column: the kind read from the headers, and why the name and the rest are unknown
// when this semhost did not read them.
std::string buildText(const ListedFile& f) {
  // f.kind must be set, which printTable checks before calling. A noted problem wins over the
  // advice, so the advice is reached only by a file that was neither loaded nor given a problem.
  std::string text = f.kind->describe();
  if (!f.problem.empty()) return text + ": " + f.problem;
  if (!f.loaded) {
    const std::string advice = semhostFor(*f.kind);
    text += advice.empty() ? ": no semhost build loads it" : ": listed in full by " + advice;
  }
  return text;
}

using Row = std::array<std::string, 5>;

// File, type, name, identifier and version of each module type; the build column follows.
std::vector<Row> rowsOf(const ListedFile& f) {
  if (!f.loaded) return {{f.file, kUnknown, kUnknown, kUnknown, kUnknown}};
  std::vector<Row> rows;
  for (const ModuleType& t : f.types) {
    rows.push_back(
        {f.file, std::to_string(t.index), t.name, t.identifier, std::to_string(t.version)});
  }
  return rows;
}

void printTable(const std::vector<ListedFile>& files, std::ostream& out) {
  const Row header = {"File", "Type", "Name", "Identifier", "Version"};
  std::array<std::size_t, 5> width{};
  const auto widen = [&width](const Row& row) {
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  };
  widen(header);
  for (const auto& f : files) {
    if (f.kind) {
      for (const Row& row : rowsOf(f)) widen(row);
    }
    // Files that are no module have no rows, but their names are printed in the first column and
    // must widen it too.
    width[0] = std::max(width[0], f.file.size());
  }
  const auto printRow = [&](const Row& row, const std::string& last) {
    // setw holds for one output only, so each cell sets it again. The 2 is the gap: a longest name
    // of 9 bytes gives a column of 11.
    for (std::size_t c = 0; c < row.size(); ++c) out << std::setw(width[c] + 2) << row[c];
    out << last << '\n';
  };
  out << std::left;
  printRow(header, "Build");
  for (const auto& f : files) {
    if (f.kind) {
      for (const Row& row : rowsOf(f)) printRow(row, buildText(f));
    } else {
      out << std::setw(width[0] + 2) << f.file << "not a module: " << f.problem << '\n';
    }
  }
}

}  // namespace

void runList(const std::string& folder, ListFormat format, std::ostream& out) {
  // Reading the folder before printing means a UserError leaves `out` untouched.
  const std::vector<ListedFile> files = listModuleFolder(folder);
  if (format == ListFormat::Json) {
    out << listJson(folder, files) << '\n';
  } else {
    printTable(files, out);
  }
}

}  // namespace semhost
