#pragma once
// The one source of "now" (local time) for every rule that depends on it.
// Tests fix it with SetFixedNow and release it with ClearFixedNow.
#include "common/core/datetime.h"

DateTime Now();
void SetFixedNow(DateTime t);
void ClearFixedNow();
