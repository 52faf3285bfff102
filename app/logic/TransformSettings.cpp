/*
 * Moves the transform choices between the settings store, a map of fields and the parsed options.
 * Loading and parsing both walk TransformOptions(), so a field whose name is not in that table can
 * be stored but is not parsed.
 */
#include "app/logic/TransformSettings.h"

#include <algorithm>
#include <span>

#include "core/transforms/OptionParsing.h"

namespace {

// The bare name is the key everywhere here: in the map, in the settings and in badField.
// "--simplify" becomes "simplify".
std::string NameOf(const TransformOption& option) {
    std::string name = option.name;
    while (!name.empty() && name.front() == '-') name.erase(0, 1);
    return name;
}

}  // namespace

TransformFields LoadTransformFields(const ISettingsStore& settings) {
    TransformFields fields;
    for (const TransformOption& option : TransformOptions()) {
        const std::string name = NameOf(option);
        // Indexing creates the entry, so each option gets a field, off and empty when nothing is
        // stored.
        TransformField& field = fields[name];
        field.on = settings.ReadInt(kTransformsSection, name + "On", 0) != 0;
        field.value = settings.ReadText(kTransformsSection, name, "");
    }
    return fields;
}

void StoreTransformFields(const TransformFields& fields, ISettingsStore& settings) {
    for (const auto& [name, field] : fields) {
        settings.WriteInt(kTransformsSection, name + "On", field.on ? 1 : 0);
        settings.WriteText(kTransformsSection, name, field.value);
    }
}

bool ReadTransformFields(const TransformFields& fields, gps::transforms::Options& options, std::string& badField,
                         std::string& error) {
    // Parsing fills a copy, because an option may fail after earlier ones have already been
    // applied.
    gps::transforms::Options read = options;
    for (const TransformOption& option : TransformOptions()) {
        const std::string name = NameOf(option);
        const auto found = fields.find(name);
        // A field that is off is passed over before its text is looked at, so a bad value does no
        // harm until switched on.
        if (found == fields.end() || !found->second.on) continue;
        const std::string& value = found->second.value;
        bool ok = true;
        if (option.repeatable) {
            // Every part adds one: "25,121,300; 24.9,121.5,200".
            size_t start = 0;
            bool any = false;
            // With "a;b" start goes 0, 2, 4 and the loop ends, as 4 is past the size of 3. A
            // trailing ';' gives one more, empty part, which is skipped.
            while (ok && start <= value.size()) {
                const size_t end = std::min(value.find(';', start), value.size());
                const std::string part = value.substr(start, end - start);
                if (part.find_first_not_of(' ') != std::string::npos) {
                    ok = ApplyTransformOption(name, part, read, error);
                    any = true;
                }
                start = end + 1;
            }
            // A value of blanks and semicolons only still goes to the parser, which decides
            // whether to accept it.
            if (ok && !any) ok = ApplyTransformOption(name, value, read, error);
        } else {
            ok = ApplyTransformOption(name, option.value == TransformValue::None ? std::string() : value, read, error);
        }
        if (!ok) {
            badField = name;
            return false;
        }
    }
    options = read;
    return true;
}

gps::transforms::Options KeptTransforms(const ISettingsStore& settings) {
    gps::transforms::Options options;
    std::string badField;
    std::string error;
    // One bad value drops all the transforms, not just its own.
    if (!ReadTransformFields(LoadTransformFields(settings), options, badField, error)) return {};
    return options;
}
