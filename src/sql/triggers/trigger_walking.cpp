/*
 * Builds the objects the tree walker needs for trigger statements and shields its alias state. The
 * guard's constructor moves the walker's aliases aside and its destructor returns them with the
 * trigger mode, so a guard has to live for the whole walk of one statement. The factory functions
 * wrap new objects in smart pointers; the one for CREATE also takes the statement's own text by
 * its offsets.
 */
#include "sql/triggers/trigger_walking.h"

#include "sql/procedures/block_nodes.h"
#include "sql/procedures/procedure_nodes.h"
#include "sql/walker/walker_support.h"

namespace kor::ksql {

TriggerModeGuard::TriggerModeGuard(bool& inTrigger, std::string& newAlias, std::string& oldAlias)
    : mInTrigger(inTrigger),
      mNewAlias(newAlias),
      mOldAlias(oldAlias),
      mSavedInTrigger(inTrigger),
      mSavedNew(std::move(newAlias)),
      mSavedOld(std::move(oldAlias)) {
    // A moved-from string is valid but its contents are unspecified, so both aliases are cleared
    // explicitly. The trigger mode is only saved here, not changed.
    mNewAlias.clear();
    mOldAlias.clear();
}

TriggerModeGuard::~TriggerModeGuard() {
    mInTrigger = mSavedInTrigger;
    mNewAlias = std::move(mSavedNew);
    mOldAlias = std::move(mSavedOld);
}

std::string TriggerAlias(const std::string& name) {
    std::string folded = name;
    // Bytes outside A to Z, those of UTF-8 sequences included, stay as they are: "NewRow" gives
    // "newrow".
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

smart_ptr<TriggerEventList> MakeTriggerEventList() { return smart_ptr<TriggerEventList>(new TriggerEventList(10)); }

smart_ptr<Node_Trigger_Event> MakeTriggerEvent(u16 kind) {
    return smart_ptr<Node_Trigger_Event>(new Node_Trigger_Event(kind));
}

smart_ptr<I_SqlNode> CreateTriggerDef(const std::string& name, bool orReplace, bool ifNotExists, u32 time,
                                      smart_ptr<TriggerEventList> events, const std::string& target, bool forEachRow,
                                      smart_ptr<I_ENode> when, smart_ptr<Node_Block> body, std::string_view text,
                                      const antlr::RefAST& statement) {
    return smart_ptr<I_SqlNode>(
        new Node_Trigger_Def(name, orReplace, ifNotExists, time, std::move(events), target, forEachRow, std::move(when),
                             std::move(body), OwnStatementText(text, StartOffset(statement), EndOffset(statement))));
}

smart_ptr<I_SqlNode> CreateTriggerDropDef(const std::string& name, bool ifExists) {
    return smart_ptr<I_SqlNode>(new Node_TriggerDropDef(name, ifExists));
}

smart_ptr<I_SqlNode> CreateTriggerAlterDef(const std::string& name, bool enable) {
    return smart_ptr<I_SqlNode>(new Node_TriggerAlterDef(name, enable));
}

smart_ptr<I_SqlNode> CreateTriggersShowDef() { return smart_ptr<I_SqlNode>(new Node_TriggersShowDef); }

}  // namespace kor::ksql
