#pragma once

#include <string>

namespace kor::fuzz {

// Keeps a fuzz program from writing anywhere but where it was told to: SQL texts and dumps name
// files of their own (CREATE DATABASE, CLONE, BACKUP, DIAGNOSE into a folder), and a generated
// text may name any path at all. From this call on, the process may create, change or remove
// files only in
//   - the folder it was started in, where relative names in the inputs land, and a scratch
//     folder made inside it, which also becomes $TMPDIR, so that the engine's temporary volumes
//     are made there;
//   - the folders named on its command line (corpus folders) and those of -artifact_prefix and
//     -exact_artifact_path, where the fuzzer keeps what it finds.
// Reading is not limited. An attempt to write elsewhere fails with EACCES, which the engine
// must report as it reports any other failing file operation.
//
// The confinement is the kernel's (Landlock), inherited by every child and never lifted; a
// kernel without it ends the program here with a message, as running unconfined could damage
// the machine, unless the program only replays input files named on its command line (the
// tests of the kept cases), which then run unconfined. Returns the scratch folder, which is removed at a normal exit.
std::string ConfineWrites(int argc, char** argv);

}  // namespace kor::fuzz
