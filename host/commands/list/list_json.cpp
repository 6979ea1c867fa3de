/*
 * Builds the JSON form of a folder listing from the ListedFile records alone, without touching the
 * files again. listJson makes one object per file through fileJson, which nests the build and the
 * module types. Each file object has the same keys whatever happened to the file, with null for
 * what is not known.
 */
#include "host/commands/list/list_json.h"

#include <nlohmann/json.hpp>

namespace semhost {

namespace {

using Json = nlohmann::ordered_json;

// Here an empty string means "nothing to say", so it becomes null and not "".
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

Json typesJson(const std::vector<ModuleType>& types) {
  Json list = Json::array();
  for (const ModuleType& t : types) {
    list.push_back({{"index", t.index},
                    {"name", t.name},
                    {"identifier", t.identifier},
                    {"version", t.version}});
  }
  return list;
}

Json fileJson(const ListedFile& f) {
  // The member pointer lets one lambda serve fields of different types. front() needs a non-empty
  // list, which `loaded` vouches for: describeLoaded sets it only after finding at least one type.
  const auto known = [&f](auto field) {
    return f.loaded ? Json(f.types.front().*field) : Json(nullptr);
  };
  return {
      {"file", f.file},
      {"build", f.kind ? buildJson(*f.kind) : Json(nullptr)},
      {"loaded", f.loaded},
      {"name", known(&ModuleType::name)},
      {"identifier", known(&ModuleType::identifier)},
      {"version", known(&ModuleType::version)},
      {"types", f.loaded ? typesJson(f.types) : Json(nullptr)},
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
  // Replacing bad bytes matters for file names, which need not be UTF-8; the strict default would
  // throw.
  return document.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace semhost
