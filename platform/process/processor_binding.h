// The setup program binds itself to one processor at start, as it always has. The
// installer it hands packages to was a service process of its own there, running on
// every processor the machine gave it; here that installer runs on a thread of the
// setup program, so the thread takes back the processors the program started with.
#pragma once

namespace tarn::process {

// Records the processors the calling thread may run on, then binds it to the first of
// them. Threads it starts later inherit the binding.
void BindToFirstProcessor();

// Gives the calling thread the processors recorded by BindToFirstProcessor; without
// a binding, changes nothing.
void ReleaseProcessorBinding();

} // namespace tarn::process
