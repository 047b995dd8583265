#pragma once
// The application's identity, fixed at build time.
namespace glyphary::identity {

inline constexpr const char* kProductName = "Glyphary";
inline constexpr const char* kVersion = "0.1.5";
inline constexpr const char* kIdentifier = "app.glyphary.quillon.client";
inline constexpr const char* kPackageName = "quillon-client";
inline constexpr const char* kPackageDescription = "Quillon独立客户端（试验版）";

}  // namespace glyphary::identity
