// An airplane's aerodrome reference codes from its dimensions, by the rules of the regulations, and
// the code texts as the type documents publish them. The indexes are those the library stores as
// int properties 5 to 8 (0 = A / I / 1A).
//
// ICAO (Annex 14, since 2018) and EASA (CS-ADR-DSN): the code letter follows the wingspan alone,
// A below 15 m, B below 24 m, C below 36 m, D below 52 m, E below 65 m, F below 80 m.
// FAA (AC 150/5300-13): the airplane design group is the higher of the groups of the wingspan
// (I below 49 ft, II 79 ft, III 118 ft, IV 171 ft, V 214 ft, VI 262 ft) and of the tail height
// (I below 20 ft, II 30 ft, III 45 ft, IV 60 ft, V 66 ft, VI 80 ft).
// The FAA taxiway design group comes from a chart of main gear width against cockpit-to-main-gear
// distance whose break points this tool does not hold; the library stores the published group.
#pragma once

#include <string>

// The code letter index 0 (A) to 5 (F); -1 for a wingspan of 80 m or more.
int IcaoCodeLetterFromWingspan(double wingspan);
// The design group index 0 (I) to 5 (VI); -1 when either dimension lies beyond group VI.
int FaaDesignGroupFromDimensions(double wingspan, double tailHeight);

// Code texts <-> indexes under a regulation code (0 ICAO, 1 FAA, 4 EASA); -1 for an unknown text.
int ParseCodeLetter(const std::string& text, int regulation);
std::string CodeLetterText(int index, int regulation);
// Taxiway design group texts "1A", "1B", "2" ... "7" <-> 0 ... 7; -1 for an unknown text.
int ParseTaxiwayDesignGroup(const std::string& text);
std::string TaxiwayDesignGroupText(int index);
