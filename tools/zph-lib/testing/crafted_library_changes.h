// SQL that turns a built library into a crafted one for the tests and benchmarks of bounded loads:
// definitions that expand to what one block may give, and texts of tens of megabytes. Run it on a
// library opened read-write before the program opens it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/paths/ascii_text.h"

namespace sample_testing {

// The rows of a recursive count from 1 to `count`, for INSERT ... SELECT ... FROM r.
inline std::string CountRows(int count) {
    return "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " +
           std::to_string(count) + ") ";
}

// A stored definition block, as SQL hex, that expands to 32 MiB of zeros: what one block may give.
// Empty when zlib cannot pack it (the SQL using it then fails).
inline std::string DefinitionBlockOf32MiBHex() {
    constexpr uLong kExpanded = 32u << 20;
    const std::vector<Bytef> zeros(kExpanded, 0);
    std::vector<Bytef> packed(compressBound(kExpanded));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &packedSize, zeros.data(), kExpanded, 9) != Z_OK) {
        return {};
    }
    std::string hex = "BC23010002";
    for (const uLong size : {kExpanded, static_cast<uLong>(packedSize)}) {
        for (int shift = 0; shift < 32; shift += 8) {
            paths::AppendHexByte(hex, static_cast<std::uint8_t>(size >> shift), paths::EHexLetters::kUpper);
        }
    }
    packed.resize(packedSize);
    return hex + paths::HexText(packed, paths::EHexLetters::kUpper);
}

// Makes the first 31 definitions of the library each a block that expands to 32 MiB: with the rest,
// just under what the program reads of definitions in all (1 GiB).
inline std::string DefinitionsJustWithinTheirBoundChange() {
    return "UPDATE tObjData SET fData = x'" + DefinitionBlockOf32MiBHex() +
           "' WHERE rowid IN (SELECT rowid FROM tObjData ORDER BY rowid LIMIT 31)";
}

// Makes texts of 10, 30 and 50 MB: the group texts of three airplanes (their group folders in the
// tree) and a library text of 50 MB that a fourth airplane's group names by its id.
inline std::string LargeTextsChange() {
    return "UPDATE tAttribData_1 SET f134 = 'Group ' || fObjId || ' ' || hex(zeroblob(CASE (SELECT count(*) "
           "FROM tAttribData_1 b WHERE b.rowid < tAttribData_1.rowid AND b.f134<>'') WHEN 0 THEN 5000000 "
           "WHEN "
           "1 THEN 15000000 ELSE 25000000 END)) WHERE rowid IN (SELECT rowid FROM tAttribData_1 WHERE "
           "f134<>'' ORDER BY rowid LIMIT 3);"
           "INSERT INTO tTexts(fTextId, fText_en) VALUES (990001, 'Text ' || hex(zeroblob(25000000)));"
           "UPDATE tAttribData_1 SET f134 = '##990001' WHERE rowid = (SELECT rowid FROM tAttribData_1 WHERE "
           "f134<>'' ORDER BY rowid LIMIT 1 OFFSET 3)";
}

// Makes the first `count` texts of the library's text table (all of them for -1) 50 MB each: the open
// keeps their first thousand characters.
inline std::string LongLibraryTextsChange(int count) {
    return "UPDATE tTexts SET fText_en = fText_en || ' ' || hex(zeroblob(25000000)) WHERE rowid IN (SELECT "
           "rowid FROM tTexts ORDER BY rowid LIMIT " +
           std::to_string(count) + ")";
}

// Makes attribute values of `bytes` bytes each (texts of "V" and hex digits) in every row of the sample's
// attribute tables: its first, 13th and last attribute column of tAttribData_1 (f101, f134, the group
// text, and f140) and both of tAttribData_2 (f201, f202), so that each row holds long values before
// and between short ones and at its end.
inline std::string LongAttributeValuesChange(int bytes) {
    const std::string value = "'V' || substr(hex(zeroblob(" + std::to_string(bytes / 2 + 1) + ")), 1, " +
                              std::to_string(bytes - 1) + ")";
    return "UPDATE tAttribData_1 SET f101 = " + value + ", f134 = " + value + ", f140 = " + value + ";" +
           "UPDATE tAttribData_2 SET f201 = " + value + ", f202 = " + value;
}

// Makes a crafted library of shared values and claimed sizes: the A320's header grown to 32 MB and
// named by 100,000 rows of a keyless attribute table (minutes when it is read once per row), and three
// airplanes whose stored blocks claim 4,000,000,000 bytes each (a minute when the claim is allocated).
inline std::string SharedValuesAndClaimsChange() {
    return "UPDATE tObjData SET fHead = CAST(fHead || zeroblob(33554432) AS BLOB) WHERE fObjId='1006';"
           "CREATE TABLE a2 AS SELECT * FROM tAttribData_1; DROP TABLE tAttribData_1;"
           "ALTER TABLE a2 RENAME TO tAttribData_1;"
           "UPDATE tObjData SET fData = CAST(x'BC23010002' || x'00286BEE' || x'00093D00' || "
           "randomblob(4000000) AS BLOB) WHERE fObjId IN (SELECT fObjId FROM tAttribData_1 WHERE "
           "fObjId<>'1006' AND f134<>'' LIMIT 3);" +
           CountRows(100000) +
           "INSERT INTO tAttribData_1 SELECT a.* FROM tAttribData_1 a, r WHERE a.fObjId='1006'";
}

}  // namespace sample_testing
