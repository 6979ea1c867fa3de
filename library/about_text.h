#pragma once

namespace vornel {

// The module's display name, unique identifier, version number and about text, as the host
// shows them. All static: they live as long as the library is loaded.
inline constexpr const char* kModuleName = "RB_Vornel2";
inline constexpr const char* kModuleIdentifier = "RB_Vornel2 2.3+";
inline constexpr int kModuleVersion = 2230;
extern const char kAboutText[];

}  // namespace vornel
