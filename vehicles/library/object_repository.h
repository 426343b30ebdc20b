// The object repository: turns an object handle into its loaded vehicle definition, once per run.
//
// Library objects are read from the library database and built through the data-factory registry;
// tow-bars (ids 100000 to 199999) are synthesised from their handle; GUID objects are found among
// the units of combinations already loaded; ids 200000 to 299999 never yield an object. Loaded
// objects and headers are cached while the library stays open and shared by every caller, and so is
// the reason of a definition that did not load (it is not read again); closing or reopening the
// library empties the caches (objects already handed out stay valid).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vehicles/library/data_base.h"
#include "vehicles/library/object_info.h"
#include "vehicles/library/veh_handle.h"

// The shared data object of a handle; empty when it does not exist or cannot be loaded.
std::shared_ptr<CSODefDataBase> GetDataByHandle(CVehHandle handle);
// The same; when the result is empty, `reason` says why (for a user: which object, what failed).
std::shared_ptr<CSODefDataBase> GetDataByHandle(CVehHandle handle, std::string& reason);

// Forgets every cached object and header. The library reader calls it when it closes or opens a
// library, so that objects of the old file are not served for the new one.
void ClearObjectRepository();
// Counts the ClearObjectRepository calls: a cache of results computed from loaded objects compares
// it to know that an object id may now name other data.
std::uint64_t GetObjectRepositoryGeneration();

// A copy of the object's header; false when there is none.
bool GetObjectInfoByHandle(CVehHandle handle, CSODefObjectInfo& header);
