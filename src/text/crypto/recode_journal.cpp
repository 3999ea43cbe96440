/*
 * Keeps the journals of a thread as a stack: the constructor puts a journal on top and the
 * destructor brings back the one below, so journals must end in reverse order on the thread that
 * made them.
 */
#include "text/crypto/recode_journal.h"

namespace kor {

namespace {
thread_local RecodeJournal* tCurrent = nullptr;
}  // namespace

RecodeJournal::RecodeJournal(smart_ptr<I_Encryptor> beforeEncryptor, smart_ptr<I_Encryptor> beforeDecryptor,
                             smart_ptr<I_Encryptor> afterEncryptor, smart_ptr<I_Encryptor> afterDecryptor)
    : mPairs{{std::move(beforeEncryptor), std::move(beforeDecryptor)},
             {std::move(afterEncryptor), std::move(afterDecryptor)}},
      mOuter(tCurrent) {
    tCurrent = this;
}

RecodeJournal::~RecodeJournal() { tCurrent = mOuter; }

RecodeJournal* RecodeJournal::Current() noexcept { return tCurrent; }

// Ciphers are matched by key, not by object: a layer may have made its own of the same key.
smart_ptr<I_Encryptor> RecodeJournal::EncryptorFor(const I_Encryptor* decryptor) const {
    if (decryptor == nullptr) return nullptr;
    for (const Pair& pair : mPairs)
        if (pair.decryptor && pair.decryptor->IsEqual(decryptor)) return pair.encryptor;
    // A cipher of neither key gets null, just as null does.
    return nullptr;
}

smart_ptr<I_Encryptor> RecodeJournal::DecryptorFor(const I_Encryptor* encryptor) const {
    if (encryptor == nullptr) return nullptr;
    for (const Pair& pair : mPairs)
        if (pair.encryptor && pair.encryptor->IsEqual(encryptor)) return pair.decryptor;
    return nullptr;
}

void RecodeJournal::Enter(std::function<void(const RecodeJournal&)> takeBack) {
    mPasses.push_back(std::move(takeBack));
}

void RecodeJournal::TakeBack() {
    // Passes that take back are not themselves taken back.
    struct Aside {
        RecodeJournal* journal;
        // Whatever a pass enters while it runs goes to the outer journal, if there is one. The
        // destructor makes this journal current again even when a pass throws.
        explicit Aside(RecodeJournal* j) : journal(j) { tCurrent = j->mOuter; }
        ~Aside() { tCurrent = journal; }
    } aside(this);
    while (!mPasses.empty()) {
        // Taken out before the call, so a pass that throws is not run twice.
        const std::function<void(const RecodeJournal&)> pass = std::move(mPasses.back());
        mPasses.pop_back();
        pass(*this);
    }
}

}  // namespace kor
