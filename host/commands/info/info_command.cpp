#include "host/commands/info/info_command.h"

#include <iomanip>

#include "host/commands/info/info_json.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_names.h"

namespace semhost {

namespace {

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
  if (!line.empty()) out << "  " << line << '\n';
}

void printPins(const std::vector<vornel::PinDescription>& pins, std::ostream& out) {
  out << "Pins: " << pins.size() << '\n';
  out << std::left << "  " << std::setw(3) << "#" << std::setw(14) << "Name" << std::setw(11)
      << "Direction" << std::setw(7) << "Type" << std::setw(17) << "Default" << std::setw(18)
      << "Choices/Ext"
      << "Flags\n";
  for (std::size_t i = 0; i < pins.size(); ++i) {
    const auto& d = pins[i];
    out << "  " << std::setw(3) << i << std::setw(14) << textOrEmpty(d.name) << std::setw(11)
        << directionName(d.direction) << std::setw(7) << dataTypeName(d.dataType) << std::setw(17)
        << defaultShown(d) << std::setw(18) << textOrEmpty(d.extraText) << flagsText(d.flags)
        << '\n';
  }
}

void printText(const ModuleInfo& info, std::ostream& out) {
  out << "Name:       " << info.name << '\n'
      << "Identifier: " << info.identifier << '\n'
      << "Version:    " << info.version << '\n';
  printAbout(info.aboutText, out);
  printPins(info.pins, out);
}

}  // namespace

void runInfo(ModuleLibrary& library, InfoFormat format, std::ostream& out) {
  const ModuleInfo info = readModuleInfo(library);
  if (format == InfoFormat::Json) {
    out << infoJson(info) << '\n';
  } else {
    printText(info, out);
  }
}

}  // namespace semhost
