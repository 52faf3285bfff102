/*
 * Holds settings as texts in a map of sections and keys, and finds and creates the place of their
 * file. The constructor fills the map from the file; after that reads are answered from the map
 * alone, and each write changes the map and has Store rewrite the whole file. A change made to the
 * file from outside in the meantime is therefore not seen, and the next write replaces it. Escape
 * and Unescape have to stay exact opposites, or a value would change between runs.
 */
#include "app/logic/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/FileSystem.h"

namespace {

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Values are kept on one line: line breaks and backslashes are escaped.
std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Takes pairs from left to right, so an escaped backslash followed by the letter n comes back as
// those two characters and not as a line break. A single backslash at the very end is kept.
std::string Unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

IniSettingsStore::IniSettingsStore(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        // Trimming also removes the carriage return that a file with Windows line ends leaves
        // here, as the stream is binary.
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            // A heading without its closing bracket is ignored, and the keys below it go to the
            // section before.
            if (line.back() == ']') section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        // The first equals sign divides the line, so a value may contain more of them, as a tile
        // address with a query does.
        size_t equals = line.find('=');
        if (equals == std::string::npos || section.empty()) continue;
        std::string key = Trim(line.substr(0, equals));
        // Trimmed before it is unescaped, so that an escaped line break at the end of a value
        // survives. Of a repeated key the last line counts.
        if (!key.empty()) sections_[section][key] = Unescape(Trim(line.substr(equals + 1)));
    }
}

int32_t IniSettingsStore::ReadInt(const std::string& section, const std::string& key, int32_t fallback) const {
    auto s = sections_.find(section);
    if (s == sections_.end()) return fallback;
    auto k = s->second.find(key);
    if (k == s->second.end()) return fallback;
    const char* text = k->second.c_str();
    char* end = nullptr;
    // strtoll reports overflow through errno but never resets it, so an old error would spoil a
    // good value.
    errno = 0;
    // Read wider than the result, so that 3000000000 is seen as out of range and not cut down to
    // 32 bits.
    long long value = std::strtoll(text, &end, 10);
    // A damaged value reads as missing.
    if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return fallback;
    return static_cast<int32_t>(value);
}

std::string IniSettingsStore::ReadText(const std::string& section, const std::string& key,
                                       const std::string& fallback) const {
    auto s = sections_.find(section);
    if (s == sections_.end()) return fallback;
    auto k = s->second.find(key);
    // A stored empty text counts as present and is returned in place of the fallback.
    return k == s->second.end() ? fallback : k->second;
}

void IniSettingsStore::WriteInt(const std::string& section, const std::string& key, int32_t value) {
    sections_[section][key] = std::to_string(value);
    Store();
}

void IniSettingsStore::WriteText(const std::string& section, const std::string& key, const std::string& value) {
    sections_[section][key] = value;
    Store();
}

void IniSettingsStore::Store() const {
    std::ostringstream out;
    // Sections and keys come out in the map's sorted order; comments and lines that were skipped
    // on reading are not written back.
    for (const auto& [section, keys] : sections_) {
        out << '[' << section << "]\n";
        for (const auto& [key, value] : keys) out << key << '=' << Escape(value) << '\n';
    }
    CreateSettingsFolder(path_);
    std::string text = out.str();
    // Settings are a convenience: a store that cannot be written keeps the defaults
    // next time, and no front end has a place to say so.
    static_cast<void>(platform::WriteWholeFile(path_, std::vector<uint8_t>(text.begin(), text.end())));
}

std::string DefaultSettingsPath(const std::string& executableName) {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is taken; an empty or relative one is treated as unset.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/Orlent/Pask/" + executableName + ".INI";
}

void CreateSettingsFolder(const std::string& settingsPath) {
    // The search starts at 1 to pass over the root's slash. For "/a/b/c.INI" it makes "/a", then
    // "/a/b"; the file name has no slash after it and is left alone. A folder that exists makes
    // mkdir fail, which is ignored.
    for (size_t slash = settingsPath.find('/', 1); slash != std::string::npos;
         slash = settingsPath.find('/', slash + 1)) {
        ::mkdir(settingsPath.substr(0, slash).c_str(), 0777);
    }
}

std::string DefaultTargetKey(int32_t sourceFormatId) { return "DefConvertFormat" + std::to_string(sourceFormatId); }
