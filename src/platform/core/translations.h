#pragma once
// The languages of the texts the player sees. Every text is written in Chinese (scenes, code);
// English comes from one table keyed by the Chinese text byte for byte, the content's
// lang/en.json. Texts without an entry, and every text in Chinese, show as written. Log lines
// and host messages never pass through here.
//
//   te::Translations::of(engine).set_language("en");
//   const std::string& shown = te::Translations::of(engine).tr(text->text);
#include <map>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/system_order.h"

namespace te {

class Translations final : public EngineSystem {
  public:
    explicit Translations(Engine& engine) : engine_(engine) {}
    static Translations& of(Engine& engine) { return engine.system<Translations>(); }
    int order() const override { return system_order("Translations"); }

    // "zh" (the texts as written) or "en"; the table is read the first time it is needed.
    void set_language(const std::string& language);
    const std::string& language() const { return language_; }

    // The text in the current language.
    const std::string& tr(const std::string& text);
    // The English table (read from the content on first use); empty when it is unusable.
    const std::map<std::string, std::string>& english();

    // Reads a table file: {"en": {"中文": "English", ...}}. False with `error` when the file
    // is missing or malformed.
    static bool read_table(const std::string& path, std::map<std::string, std::string>& out,
                           std::string& error);

  private:
    Engine& engine_;
    std::string language_ = "zh";
    bool loaded_ = false;
    std::map<std::string, std::string> english_;
};

}  // namespace te
