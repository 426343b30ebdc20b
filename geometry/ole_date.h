// COleDateValue: a calendar date as stored in object headers.
#pragma once

struct COleDateValue {
    enum EStatus { kValid = 0, kInvalid = 1, kNull = 2 };

    double m_date = 0.0;  // days since 30 December 1899; the time of day is the fraction
    int m_status = kValid;

    bool operator==(const COleDateValue&) const = default;
};
