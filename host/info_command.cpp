/*
 * Prints a module's properties and then its pins as aligned text. The properties come from the
 * library itself, while the pins need an instance, so a module that cannot be made still shows its
 * properties before the answer 1.
 */
#include "host/info_command.h"

#include <iomanip>

#include "host/module_host.h"
#include "host/pin_names.h"

namespace semhost {

namespace {

std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Blank lines are kept, a tab becomes four spaces at any column, and a last line without a line
// feed is still printed. A null text leaves just the heading.
void printAbout(const char* about, std::ostream& out) {
  out << "About:\n";
  std::string line;
  for (const char* c = about; c != nullptr && *c != '\0'; ++c) {
    if (*c == '\n') {
      out << "  " << line << '\n';
      line.clear();
    } else {
      line += *c == '\t' ? std::string("    ") : std::string(1, *c);
    }
  }
  if (!line.empty()) out << "  " << line << '\n';
}

void printPins(const std::vector<vornel::PinDescription>& pins, std::ostream& out) {
  out << "Pins: " << pins.size() << '\n';
  // std::left stays set on the stream and also aligns the rows below, but a width holds for one
  // item and is repeated. Longer texts are not cut; they push the row to the right.
  out << std::left << "  " << std::setw(3) << "#" << std::setw(14) << "Name" << std::setw(11)
      << "Direction" << std::setw(7) << "Type" << std::setw(17) << "Default" << std::setw(18)
      << "Choices/Ext" << "Flags\n";
  for (std::size_t i = 0; i < pins.size(); ++i) {
    const auto& d = pins[i];
    out << "  " << std::setw(3) << i << std::setw(14) << textOrEmpty(d.name) << std::setw(11)
        << directionName(d.direction) << std::setw(7) << dataTypeName(d.dataType)
        << std::setw(17) << textOrEmpty(d.defaultText) << std::setw(18)
        << textOrEmpty(d.extraText) << flagsText(d.flags) << '\n';
  }
}

}  // namespace

int runInfo(ModuleLibrary& library, std::ostream& out) {
  // Zeroed first, so a text the module leaves unset is null and prints as empty.
  vornel::ModuleProperties properties{};
  if (library.getModuleProperties(0, &properties) == 0) {
    out << "The module refuses to describe itself (getModuleProperties answered 0).\n";
    return 1;
  }
  out << "Name:       " << textOrEmpty(properties.name) << '\n'
      << "Identifier: " << textOrEmpty(properties.identifier) << '\n'
      << "Version:    " << properties.version << '\n';
  printAbout(properties.aboutText, out);
  ModuleHost host(library);
  if (!host.make()) {
    out << "makeModule(0, 1) answered null: no pins to show.\n";
    return 1;
  }
  printPins(host.describePins(), out);
  return 0;
}

}  // namespace semhost
