#pragma once

#include <filesystem>
#include <string_view>

namespace mixotron::testing {

// The tagged files make_tag_fixtures.sh makes at build time.
inline std::filesystem::path tagFixture(std::string_view name) {
  return std::filesystem::path(MIXOTRON_TAG_FIXTURE_DIR) / name;
}

}  // namespace mixotron::testing
