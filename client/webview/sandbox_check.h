#pragma once
// Whether the web engine can run its renderers in its sandbox here.
//
// The engine's sandbox puts each renderer into namespaces of its own, which an
// ordinary user may create only where the kernel allows unprivileged user
// namespaces; as root the engine refuses the sandbox altogether. A short-lived
// child process tries to create the namespaces the sandbox needs.
bool EngineSandboxPossible();
