// Profile (ini) text: "[Section]" lines followed by "Key=Value" lines. Sections and keys keep their
// order; names are compared without case, as profile files have always been read. The crash
// handler's report file is one, and the crash-report program reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CProfileText {
public:
    struct SSection {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;  // key, value
    };

    // Reads the text. Lines that are neither a section, nor a "key=value" inside one, nor blank or a
    // ";" comment are skipped; a repeated key keeps its first value.
    static CProfileText Parse(std::string_view text);

    // The value of the key; `fallback` when the section or key is missing.
    std::string Get(std::string_view section, std::string_view key, std::string_view fallback = "") const;
    // Sets the key, adding the section and the key at the end when missing.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the section with all its keys.
    void DeleteSection(std::string_view section);

    const std::vector<SSection>& Sections() const { return m_sections; }
    // "[name]" and "key=value" lines, each ending in "\n".
    std::string Format() const;

private:
    SSection* Find(std::string_view section);
    const SSection* Find(std::string_view section) const;

    std::vector<SSection> m_sections;
};

// Reads the profile file at `path` into `profile`: a regular file, never through a link at the path
// and never waiting on a pipe or device. False when it cannot be read, is no such file or is longer
// than maxBytes; `profile` is then left empty.
bool ReadProfileFile(const std::string& path, std::size_t maxBytes, CProfileText& profile);
