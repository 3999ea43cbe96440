#pragma once

#include <string>
#include <string_view>

#include <antlr/AST.hpp>

#include "sql/triggers/trigger_nodes.h"

// What the tree walker's rules of CREATE, DROP and ALTER TRIGGER call.

namespace kor::ksql {

// While a CREATE TRIGGER is walked, the walker resolves its REFERENCING aliases; the guard
// starts the statement without aliases and, however the walk ends, gives back the trigger mode
// and the aliases it found, so that nothing of one trigger reaches a later statement.
class TriggerModeGuard {
public:
    TriggerModeGuard(bool& inTrigger, std::string& newAlias, std::string& oldAlias);
    ~TriggerModeGuard();
    TriggerModeGuard(const TriggerModeGuard&) = delete;
    TriggerModeGuard& operator=(const TriggerModeGuard&) = delete;

private:
    bool& mInTrigger;
    std::string& mNewAlias;
    std::string& mOldAlias;
    bool mSavedInTrigger;
    std::string mSavedNew;
    std::string mSavedOld;
};

// A REFERENCING alias as the walker compares it: lower-cased in ASCII.
std::string TriggerAlias(const std::string& name);

smart_ptr<TriggerEventList> MakeTriggerEventList();
// A new event of `kind` (1 INSERT, 2 DELETE, 4 UPDATE).
smart_ptr<Node_Trigger_Event> MakeTriggerEvent(u16 kind);

// `text` is the whole text being walked; the trigger keeps the statement's own part of it.
smart_ptr<I_SqlNode> CreateTriggerDef(const std::string& name, bool orReplace, bool ifNotExists, u32 time,
                                      smart_ptr<TriggerEventList> events, const std::string& target, bool forEachRow,
                                      smart_ptr<I_ENode> when, smart_ptr<Node_Block> body, std::string_view text,
                                      const antlr::RefAST& statement);
smart_ptr<I_SqlNode> CreateTriggerDropDef(const std::string& name, bool ifExists);
smart_ptr<I_SqlNode> CreateTriggerAlterDef(const std::string& name, bool enable);
smart_ptr<I_SqlNode> CreateTriggersShowDef();

}  // namespace kor::ksql
