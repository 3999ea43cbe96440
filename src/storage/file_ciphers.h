#pragma once

#include "kor/encryptor.h"
#include "storage/logical_file.h"

namespace kor {

// How a cipher pair reaches the pages of an embedded file. Files of other kinds, and those of
// volumes kept in memory, stay plain.

// Gives `file` the pair. `mark` tells that its pages are in the pair's form already, so that
// nothing rewrites them.
void AttachCiphers(I_File* file, I_Encryptor* encryptor, I_Encryptor* decryptor, bool mark);

// Gives `file` a pair that refuses every page with 0x61502: the file belongs to an encrypted
// object opened without its key, whose pages must neither be read as plain nor written plain
// among enciphered ones.
void AttachKeyRefusal(I_File* file);

// Rewrites every stored page of `file` from the form in force into the pair's: each page is
// read with `decryptor` and written with `encryptor` (null for plain). A file that is closed is
// opened for it and closed again; one without pages takes the pair for the pages to come.
void RecodePages(I_LogicalFile& file, I_Encryptor* encryptor, I_Encryptor* decryptor);

}  // namespace kor
