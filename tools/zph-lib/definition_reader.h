// Reads readable definitions back from data objects loaded with the project's readers: the
// inverse of the definition builder for every figure a library keeps (the layout is drawn, not
// kept, and does not come back).
#pragma once

#include <string>

#include "tools/zph-lib/source_model.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_helicopter.h"

// `maker` is the object's group text from the library's attributes. False with the reason when the
// data holds something the tool does not make (a wheel set it cannot describe).
bool DescribeAirplane(const CSODefDataAirplane& airplane, const std::string& maker, SAirplaneSource& source,
                      std::string& error);
bool DescribeHelicopter(const CSODefDataHelicopter& helicopter, const std::string& maker,
                        SHelicopterSource& source, std::string& error);

// The YYYY-MM-DD text of an OLE date's day; empty for a value outside the years 1899 to 9999.
std::string DateTextOf(double oleDate);
