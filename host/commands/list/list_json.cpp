#include "host/commands/list/list_json.h"

#include <nlohmann/json.hpp>

namespace semhost {

namespace {

using Json = nlohmann::ordered_json;

Json textOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json buildJson(const ModuleFileKind& kind) {
  return {
      {"format", kind.format == ModuleFileKind::Format::Elf ? "ELF" : "PE"},
      {"bits", kind.bits},
      {"machine", kind.machine},
      {"littleEndian", kind.littleEndian},
      {"description", kind.describe()},
  };
}

Json fileJson(const ListedFile& f) {
  const auto known = [&f](Json value) { return f.loaded ? value : Json(nullptr); };
  return {
      {"file", f.file},
      {"build", f.kind ? buildJson(*f.kind) : Json(nullptr)},
      {"loaded", f.loaded},
      {"name", known(f.name)},
      {"identifier", known(f.identifier)},
      {"version", known(f.version)},
      {"problem", textOrNull(f.problem)},
      {"loadedBy", f.kind ? textOrNull(semhostFor(*f.kind)) : Json(nullptr)},
  };
}

}  // namespace

std::string listJson(const std::string& folder, const std::vector<ListedFile>& files) {
  Json list = Json::array();
  for (const auto& f : files) list.push_back(fileJson(f));
  const Json document = {
      {"folder", folder},
      {"semhost", thisBuildsKind().describe()},
      {"files", std::move(list)},
  };
  return document.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace semhost
