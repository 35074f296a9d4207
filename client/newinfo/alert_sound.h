#pragma once
// The alert sound of new items: a short chime carried in the program's resources,
// played asynchronously. Failures (no sound device, missing resource) are ignored.
void PlayAlertSound();
