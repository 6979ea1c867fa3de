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
  std::string text = f.kind->describe();
  if (!f.problem.empty()) return text + ": " + f.problem;
  if (!f.loaded) {
    const std::string advice = semhostFor(*f.kind);
    text += advice.empty() ? ": no semhost build loads it" : ": listed in full by " + advice;
  }
  return text;
}

// File, name, identifier and version; the build column follows.
std::array<std::string, 4> fields(const ListedFile& f) {
  if (!f.loaded) return {f.file, kUnknown, kUnknown, kUnknown};
  return {f.file, f.name, f.identifier, std::to_string(f.version)};
}

void printTable(const std::vector<ListedFile>& files, std::ostream& out) {
  const std::array<std::string, 4> header = {"File", "Name", "Identifier", "Version"};
  std::array<std::size_t, 4> width{};
  const auto widen = [&width](const std::array<std::string, 4>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  };
  widen(header);
  for (const auto& f : files) {
    if (f.kind) widen(fields(f));
    width[0] = std::max(width[0], f.file.size());
  }
  const auto printRow = [&](const std::array<std::string, 4>& row, const std::string& last) {
    for (std::size_t c = 0; c < row.size(); ++c) out << std::setw(width[c] + 2) << row[c];
    out << last << '\n';
  };
  out << std::left;
  printRow(header, "Build");
  for (const auto& f : files) {
    if (f.kind) {
      printRow(fields(f), buildText(f));
    } else {
      out << std::setw(width[0] + 2) << f.file << "not a module: " << f.problem << '\n';
    }
  }
}

}  // namespace

void runList(const std::string& folder, ListFormat format, std::ostream& out) {
  const std::vector<ListedFile> files = listModuleFolder(folder);
  if (format == ListFormat::Json) {
    out << listJson(folder, files) << '\n';
  } else {
    printTable(files, out);
  }
}

}  // namespace semhost
