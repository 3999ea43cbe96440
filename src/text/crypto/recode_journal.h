#pragma once

#include <functional>
#include <vector>

#include "kor/encryptor.h"

namespace kor {

// What a change of key has rewritten so far, so that a change that fails part-way can put
// every page back into the form it had. A change opens one on its thread for as long as it
// runs; each file that rewrites its pages enters how to take its pass back.
//
// A page is taken back by reading it with the decryptor of the key it was rewritten under and
// writing it with the encryptor of the key it had: the journal knows the ciphers of both keys.
class RecodeJournal {
public:
    // `before` and `after` are the pairs of the old and the new key; either may be null.
    RecodeJournal(smart_ptr<I_Encryptor> beforeEncryptor, smart_ptr<I_Encryptor> beforeDecryptor,
                  smart_ptr<I_Encryptor> afterEncryptor, smart_ptr<I_Encryptor> afterDecryptor);
    ~RecodeJournal();
    RecodeJournal(const RecodeJournal&) = delete;
    RecodeJournal& operator=(const RecodeJournal&) = delete;

    // The journal of the change running on this thread, or null.
    static RecodeJournal* Current() noexcept;

    // The cipher of the other direction for the same key as `cipher`; null for null.
    smart_ptr<I_Encryptor> EncryptorFor(const I_Encryptor* decryptor) const;
    smart_ptr<I_Encryptor> DecryptorFor(const I_Encryptor* encryptor) const;

    void Enter(std::function<void(const RecodeJournal&)> takeBack);
    // Takes back every pass, the latest first, and empties the journal.
    void TakeBack();

private:
    struct Pair {
        smart_ptr<I_Encryptor> encryptor;
        smart_ptr<I_Encryptor> decryptor;
    };
    Pair mPairs[2];
    std::vector<std::function<void(const RecodeJournal&)>> mPasses;
    RecodeJournal* mOuter;
};

}  // namespace kor
