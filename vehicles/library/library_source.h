// Where the object repository reads library objects from. The library database reader installs
// itself here when it opens the library; tests install a source of their own.
#pragma once

#include <string>

#include "vehicles/library/veh_handle.h"

class CSODefArchive;
class CSODefObjectInfo;

class ISODefLibrarySource {
public:
    virtual ~ISODefLibrarySource() = default;
    // Fills the archive with the object's unpacked definition; false when there is none.
    virtual bool LoadObjectArchive(CVehHandle handle, CSODefArchive& definition) = 0;
    // Reads the object's stored header; false when the library has no row for it.
    [[nodiscard]] virtual bool ReadObjectInfo(CVehHandle handle, CSODefObjectInfo& header) = 0;
    // The library text of a text id; empty when the source has none for it.
    virtual std::string FindText(int /*textId*/) { return std::string(); }
    // The library text of a service-arrangement type; empty for a source without texts.
    virtual std::string GetServiceArrText(int /*serviceType*/) { return std::string(); }
};

// The current source, or null when no library is open. Not owned.
ISODefLibrarySource* GetLibrarySource();
// Installs another source (null: none); the object repository forgets what it cached from the one
// before. Installing the current source again changes nothing.
void SetLibrarySource(ISODefLibrarySource* source);
