// The notes printed under a page's table: library texts named by the note entries of a data object,
// each entry flagged with the pages it belongs to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The page flag of a note entry for the page id; 0 for pages that take no notes.
std::uint32_t NotePageFlag(int pageId);

// The text as a note shows it: cut before a "\n" (backslash, n) that follows the first character,
// and a leading "note" (any case) removed up to the first blank, else the first ":", else its fourth
// character. False (nothing to show) for a text shorter than two characters.
bool ShapeNoteText(const std::string& text, std::string& shown);

// The notes of the entries whose flags fit the page, texts looked up by id, in entry order.
std::vector<std::string> CollectNotes(int pageId, const std::vector<std::uint32_t>& entries,
                                      const std::function<std::string(int textId)>& text);
