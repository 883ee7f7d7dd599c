// uninstall: stops Kinfolio from starting with the user's desktop session by
// deleting its autostart entry, Kinfolio.desktop in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart when XDG_CONFIG_HOME is not set). It shows nothing,
// reads no arguments and touches no other file: a folder of that name is
// not the entry it looks for, and stays.
//
// Exit status: 0 when no entry is left (deleted, or there was none), 1 when
// the entry is there but could not be deleted.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace {

std::optional<std::filesystem::path> configFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty setting is not to be used.
    if (config && config[0] == '/') return std::filesystem::path(config);
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

}  // namespace

int main() {
    const auto config = configFolder();
    if (!config) return 0;
    const std::filesystem::path entry = *config / "autostart" / "Kinfolio.desktop";
    std::error_code error;
    const auto kind = std::filesystem::symlink_status(entry, error).type();
    if (kind == std::filesystem::file_type::not_found) return 0;
    if (error || kind == std::filesystem::file_type::directory) return 1;
    std::filesystem::remove(entry, error);
    return error ? 1 : 0;
}
