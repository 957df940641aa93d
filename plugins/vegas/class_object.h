#pragma once
// What DllGetClassObject does, over a given set of module tables so that
// tests can give it tables whose build fails.

#include "module_tables.h"
#include "platform/com.h"

namespace vegas {

// A class factory for `classId` queried for `iid` (IUnknown or
// IClassFactory), after making sure the tables are built. Never throws.
HRESULT getClassObject(ModuleTables& tables, REFCLSID classId, REFIID iid, void** result) noexcept;

}  // namespace vegas
