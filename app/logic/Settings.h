// Per-user settings: integers and texts under a section and a key.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    virtual int32_t ReadInt(const std::string& section, const std::string& key, int32_t fallback) const = 0;
    virtual std::string ReadText(const std::string& section, const std::string& key,
                                 const std::string& fallback) const = 0;
    virtual void WriteInt(const std::string& section, const std::string& key, int32_t value) = 0;
    virtual void WriteText(const std::string& section, const std::string& key, const std::string& value) = 0;
};

// Keeps nothing: every read yields its default. The CLI's store.
class NullSettingsStore : public ISettingsStore {
public:
    int32_t ReadInt(const std::string&, const std::string&, int32_t fallback) const override { return fallback; }
    std::string ReadText(const std::string&, const std::string&, const std::string& fallback) const override {
        return fallback;
    }
    void WriteInt(const std::string&, const std::string&, int32_t) override {}
    void WriteText(const std::string&, const std::string&, const std::string&) override {}
};

// Settings in an INI file, read when constructed and rewritten on every change
// (the program writes a setting only a few times per user action). A missing,
// unreadable or damaged file yields the defaults; failed writes are not reported.
class IniSettingsStore : public ISettingsStore {
public:
    explicit IniSettingsStore(std::string path);

    int32_t ReadInt(const std::string& section, const std::string& key, int32_t fallback) const override;
    std::string ReadText(const std::string& section, const std::string& key,
                         const std::string& fallback) const override;
    void WriteInt(const std::string& section, const std::string& key, int32_t value) override;
    void WriteText(const std::string& section, const std::string& key, const std::string& value) override;

    const std::string& Path() const { return path_; }

private:
    void Store() const;

    std::string path_;
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

// $XDG_CONFIG_HOME/Orlent/Pask/<executable name>.INI (~/.config when unset).
std::string DefaultSettingsPath(const std::string& executableName);
// Creates the folders of a settings path that do not exist yet.
void CreateSettingsFolder(const std::string& settingsPath);

// The section and keys the program uses.
inline constexpr char kSettingsSection[] = "Dialog";
inline constexpr char kKeySourceFolder[] = "SrcDir";
inline constexpr char kKeyAutoExtension[] = "AutoExt";
inline constexpr char kKeyCreateNewFolder[] = "CreateNewFolder";
inline constexpr char kKeyNewFolderName[] = "NewFolderName";
// The main window's size in pixels, as it was last closed.
inline constexpr char kKeyWindowWidth[] = "WindowWidth";
inline constexpr char kKeyWindowHeight[] = "WindowHeight";
// Where the main window's frame was last closed, in pixels of the desktop.
inline constexpr char kKeyWindowX[] = "WindowX";
inline constexpr char kKeyWindowY[] = "WindowY";
// The main window as Qt records it (frame, place, maximized), in base64; taken before
// the keys above, which earlier versions wrote alone.
inline constexpr char kKeyWindowGeometry[] = "WindowGeometry";
// The language of the desktop program's texts: empty to follow the locale, else
// "zh_TW" or "en" as chosen in its menu.
inline constexpr char kKeyLanguage[] = "Language";
// The code page of the 8-bit formats' texts, by its name (platform::CodePages()).
inline constexpr char kKeyCodePage[] = "CodePage";
// What a FIT output is: "activity", "course", or empty for the automatic choice.
inline constexpr char kKeyFitType[] = "FitType";
// The map's background: a tile address with {z}, {x} and {y}, empty for none, and the
// text its owner asks to be shown with the tiles.
inline constexpr char kKeyTileAddress[] = "TileAddress";
inline constexpr char kKeyTileAttribution[] = "TileAttribution";
// "DefConvertFormat%d" with the format id of the source.
std::string DefaultTargetKey(int32_t sourceFormatId);
