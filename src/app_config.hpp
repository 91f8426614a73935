#pragma once
// The application's configuration, fixed when it is built: identity and its
// one window. Nothing of it is read from disk or changed while it runs.

#include <string_view>

namespace tandrel::config {

inline constexpr std::string_view product_name = "Tandrel";
inline constexpr std::string_view version = TANDREL_VERSION;  // the project's version in CMake
inline constexpr std::string_view identifier = "com.tandrel.app";
inline constexpr std::string_view package_name = "orvane_app";

inline constexpr std::string_view window_label = "main";
inline constexpr std::string_view window_title = "Tandrel";
inline constexpr int window_width = 1100;
inline constexpr int window_height = 760;
inline constexpr int window_min_width = 920;
inline constexpr int window_min_height = 640;
// Where the start-up hook puts the window buttons, from the top-left corner.
inline constexpr float window_button_inset_x = 17.0f;
inline constexpr float window_button_inset_y = 17.0f;

}  // namespace tandrel::config
