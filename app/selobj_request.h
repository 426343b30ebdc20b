// The command line's object request: "selobj=<id>" asks the program to select the library object
// <id> at start-up, or, when another instance runs already, to hand the request over to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The whole command line (argv[1..] joined by single blanks) -> the requested object id. The line
// is read lower-case; "selobj=" may stand anywhere, the rest of the line after it is trimmed and read
// like atoi (an optional sign, then leading digits). No request, no digits, a negative value or one
// beyond the range of int -> 0.
std::uint32_t ParseSelobjRequest(std::string_view rawCommandLine);

// argv[1..] joined by single blanks (argv[0], the program, is left out).
std::string JoinCommandLine(int argc, char** argv);

// An argument that starts the request: "selobj=..." in any letter case, plain or as a switch
// ("/selobj=...", "-selobj=...", "--selobj=..."). Asked of the whole command line as the program
// was given it: Qt's own options (-platform and the like) are arguments it does not take.
bool IsAcceptedArgument(std::string_view arg);

// The argument the program does not take, or nothing: the first argument must start the request,
// and the arguments after it belong to its value, since everything after the "=" is read ("Selobj=
// 123" typed in a shell is the two words "Selobj=" and "123").
std::optional<std::string> FindRefusedArgument(int argc, char** argv);
