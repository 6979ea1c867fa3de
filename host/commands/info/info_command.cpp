/*
 * Reads a module's description and prints it as text or JSON. runInfo() gathers everything into
 * one ModuleInfo, and the text path then prints the general facts, the about text and a table of
 * pins. The pin table is first collected as rows of strings, because its column widths are known
 * after the last row is in.
 */
#include "host/commands/info/info_command.h"

#include <algorithm>

#include "host/commands/info/info_json.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_names.h"
#include "host/hosting/trace_output.h"

namespace semhost {

namespace {

// Indents each line by two spaces but leaves blank lines bare, so no trailing spaces are printed.
// Tabs become four spaces each, wherever they stand in the line.
void printAbout(const std::string& about, std::ostream& out) {
  out << "About:\n";
  std::string line;
  for (char c : about) {
    if (c == '\n') {
      out << (line.empty() ? "" : "  ") << line << '\n';
      line.clear();
    } else {
      line += c == '\t' ? std::string("    ") : std::string(1, c);
    }
  }
  // Text that does not end in a newline leaves its last line here, still unprinted.
  if (!line.empty()) out << "  " << line << '\n';
}

using Row = std::vector<std::string>;

// Columns as wide as their widest text and two spaces apart; the last one is not padded.
void printRows(const std::vector<Row>& rows, std::ostream& out) {
  std::vector<std::size_t> width;
  for (const Row& row : rows) {
    // Grows to the longest row seen so far, and new columns start at width 0, so rows may differ
    // in length.
    width.resize(std::max(width.size(), row.size()));
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  for (const Row& row : rows) {
    // This space and the one before each cell make an indent of two. Between cells, one space
    // comes from the padding and one from the next cell: "Pin" in a column of width 4 is followed
    // by three spaces.
    std::string line = " ";
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += ' ';
      line += row[c];
      if (c + 1 < row.size()) line += std::string(width[c] - row[c].size() + 1, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

// The name and flags come from the caller because they depend on the kind of row: a description's
// own entry, one outside the table, or a repeat.
Row pinRow(const std::string& entry, std::size_t description, const vornel::PinDescription& d,
           const std::string& name, const std::string& flags) {
  return {entry,
          std::to_string(description),
          name,
          directionName(d.direction),
          dataTypeName(d.dataType),
          defaultShown(d),
          textOrEmpty(d.extraText),
          flags};
}

void printPins(const PinTableView& table, std::ostream& out) {
  const auto& descriptions = table.descriptions();
  out << "Pins: " << descriptions.size() << " descriptions, " << table.pins().size()
      << " table entries (pin count " << table.pinCount() << ")\n";
  std::vector<Row> rows = {
      {"Pin", "Desc", "Name", "Direction", "Type", "Default", "Choices/Ext", "Flags"}};
  // The first pass goes by description, so descriptions that have no table entry are listed too,
  // with a dash for the pin and the reason added to their flags.
  for (std::size_t j = 0; j < descriptions.size(); ++j) {
    const auto& d = descriptions[j];
    const std::int32_t entry = table.entryOf(static_cast<std::int32_t>(j));
    std::string flags = flagsText(d.flags);
    if (entry < 0) {
      flags += table.leftOut(static_cast<std::int32_t>(j)) ? "; left out of the table"
                                                           : "; past the pin count";
    }
    rows.push_back(
        pinRow(entry < 0 ? "-" : std::to_string(entry), j, d, textOrEmpty(d.name), flags));
  }
  // The second pass goes by table entry and adds the repeats, which share a description with
  // another entry and so were not seen above. Their rows follow all the descriptions instead of
  // standing in pin order.
  for (std::size_t i = 0; i < table.entries().size(); ++i) {
    const TableEntry& e = table.entries()[i];
    if (e.repeat == 0) continue;
    const auto& d = descriptions[static_cast<std::size_t>(e.description)];
    // The fields come from the entry's own pin, while the flags column names the description it
    // repeats.
    rows.push_back(pinRow(
        std::to_string(i), static_cast<std::size_t>(e.description), table.pins()[i],
        textOrEmpty(table.pins()[i].name),
        "repeat " + std::to_string(e.repeat) + " of \"" + textOrEmpty(d.name) + "\" (bit 3)"));
  }
  printRows(rows, out);
  const auto filled = table.pins().size();
  // With 5 entries filled and a pin count of 8, this names entries 5 to 7.
  if (static_cast<std::int32_t>(filled) < table.pinCount()) {
    out << "Table entries " << filled << " to " << table.pinCount() - 1
        << " are empty: no description fills them, and semhost gives them nothing\n";
  }
  // Looks through the descriptions, not the table, so the notes below also appear for a type used
  // just by a pin left out of it.
  const auto hasType = [&](vornel::PinDataType type) {
    return std::any_of(descriptions.begin(), descriptions.end(), [type](const auto& d) {
      return d.dataType == static_cast<std::int32_t>(type);
    });
  };
  if (hasType(vornel::PinDataType::Word)) {
    out << "int32: data type 8, which semhost reads and sets as a signed 32-bit integer\n";
  }
  if (hasType(vornel::PinDataType::Byte)) {
    out << "uint8: data type 4, which semhost reads and sets as an unsigned byte, 0 to 255\n";
  }
}

void printText(const ModuleInfo& info, std::int32_t typeCount, std::ostream& out) {
  out << "Name:       " << info.name << '\n'
      << "Identifier: " << info.identifier << '\n'
      << "Version:    " << info.version << '\n';
  // A count of 0 stands for "not counted": runInfo() passes it when the user named the module, and
  // the hint about other types is then dropped.
  if (typeCount > 0) {
    out << "Types:      " << typeCount << " in this library; this is type " << info.moduleIndex
        << (typeCount > 1 ? " (--module INDEX shows another)" : "") << '\n';
  } else {
    out << "Type:       " << info.moduleIndex << '\n';
  }
  printAbout(info.aboutText, out);
  printPins(info.table, out);
}

}  // namespace

void runInfo(ModuleLibrary& library, InfoFormat format, const ModuleChoice& choice,
             bool moduleNamed, const TraceChoice& traceChoice, OutputFile* traceFile,
             std::ostream& out) {
  TraceOutput trace(traceChoice, traceFile);
  const ModuleInfo info =
      readModuleInfo(library, choice.moduleIndex, choice.pinCount, trace.trace());
  if (format == InfoFormat::Json) {
    // JSON gets the count of types even when a module was named, unlike the text.
    out << infoJson(info, countModuleTypes(library)) << '\n';
  } else {
    printText(info, moduleNamed ? 0 : countModuleTypes(library), out);
  }
}

}  // namespace semhost
