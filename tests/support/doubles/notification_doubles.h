#pragma once

// Producers and consumers of change notices over the engine's mix-ins: a bare producer, a view
// and a stored procedure that count how often they lose their compiled object, and a trigger
// that is both (it consumes what it reads and is consumed by its table), counts its resets and
// notes each firing by name.

#include <string>
#include <vector>

#include "frame/notification/consumer_imp.h"
#include "frame/notification/goods_imp.h"
#include "support/doubles/schema_stubs.h"

namespace kor::test {

using Producer = Unknown_Over<Goods_Imp, I_Goods>;

class ViewConsumerParts : public Stub_View, public Consumer_Imp {
public:
    EConsumerKind get_ConsumerKind() const override { return kConsumerView; }
    String get_Description() const override { return String("view 'v'"); }
    void put_SqlObject(const smart_ptr<I_Node>& query) override { drops += query ? 0 : 1; }
    u32 drops = 0;
};
using ViewConsumer = Unknown_Over<ViewConsumerParts, I_View, I_Consumer>;

class ProcedureConsumerParts : public Stub_StoredProcedure, public Consumer_Imp {
public:
    EConsumerKind get_ConsumerKind() const override { return kConsumerStoredProcedure; }
    String get_Description() const override { return String("stored procedure 'p'"); }
    void put_SqlObject(const smart_ptr<I_Node>& procedure) override { drops += procedure ? 0 : 1; }
    u32 drops = 0;
};
using ProcedureConsumer = Unknown_Over<ProcedureConsumerParts, I_StoredProcedure, I_Consumer>;

class TriggerParts : public Stub_Trigger, public Goods_Imp, public Consumer_Imp {
public:
    TriggerParts(const char* name, ETriggerTime time, u16 events, bool forEachRow,
                 std::vector<std::string>* fired = nullptr)
        : name(name), time(time), events(events), forEachRow(forEachRow), fired(fired) {}

    EConsumerKind get_ConsumerKind() const override { return kConsumerTrigger; }
    String get_Description() const override { return String("trigger '") + String(name.c_str()) + String("'"); }
    String get_Name() const override { return String(name.c_str()); }
    ETriggerTime get_TriggeredTime() const override { return time; }
    u16 get_TriggeredEvents() const override { return events; }
    bool get_IsForEachRow() const override { return forEachRow; }
    void Reset() override { ++resets; }
    void Fire() override {
        if (fired) fired->push_back(name);
    }

    std::string name;
    ETriggerTime time;
    u16 events;
    bool forEachRow;
    std::vector<std::string>* fired;
    u32 resets = 0;
};
using TriggerDouble = Unknown_Over<TriggerParts, I_Trigger, I_Goods, I_Consumer>;

}  // namespace kor::test
