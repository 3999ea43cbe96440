/*
 * Turns SQL text into one comparable string, so a test can put a tree or a failure in the same
 * table of expectations. Parse and Condition each run a parser of their own inside Catch, which
 * returns either the printed tree or a text starting with "error: ". Print walks a chain of
 * siblings and Append descends recursively into the children of each.
 */
#include "sql/parser/parser_fixture.h"

#include "kshared/base/utf8.h"
#include "sql/parser/sql_parser.h"
#include "sql/parser/sql_token_types.h"

namespace kor::ksql::test {

namespace {

// Node types whose text is a value, shown as TYPE:text.
bool CarriesValue(int type) {
    switch (type) {
        case SqlTokenType::BINDING:
        case SqlTokenType::MAX_LENGTH:
        case SqlTokenType::SCALE:
        case SqlTokenType::PRECISION:
        case SqlTokenType::ZONE:
        case SqlTokenType::EXCEPTION_ERRORCODE:
            return true;
        default:
            return type >= SqlTokenType::CONST_STR && type <= SqlTokenType::CONST_TIMESTAMP;
    }
}

void Append(std::string& out, const antlr::RefAST& node) {
    const int type = node->getType();
    // Checked before the value types: such a node carries its meaning in the type number, and its
    // text is the same for each data type.
    if (node->getText() == "TypeValue") {
        out += "#" + std::to_string(type);
    } else if (CarriesValue(type)) {
        out += std::string(SqlTokenName(type)) + ":" + node->getText();
    } else {
        out += node->getText();
    }
    antlr::RefAST child = node->getFirstChild();
    if (!child) return;
    out += '(';
    for (bool first = true; child; child = child->getNextSibling(), first = false) {
        if (!first) out += ' ';
        Append(out, child);
    }
    out += ')';
}

template <class Run>
std::string Catch(Run run) {
    try {
        return run();
    } catch (const xKSQLException& failure) {
        // A failure with another code stays visible in the string, so a comparison with the
        // expected message fails even when the message itself is right.
        std::string code = failure.get_ErrorCode() == err::kSyntaxError ? "" : "(wrong code) ";
        return "error: " + code + Utf16ToUtf8(failure.get_Text(1));
    }
}

}  // namespace

std::string Print(const antlr::RefAST& tree) {
    std::string out;
    for (antlr::RefAST node = tree; node; node = node->getNextSibling()) {
        if (!out.empty()) out += ' ';
        Append(out, node);
    }
    return out;
}

std::string Parse(std::string_view text) {
    return Catch([&] {
        SqlParser parser;
        std::string out;
        for (antlr::RefAST statement = parser.ParseStatements(text); statement;
             statement = statement->getNextSibling()) {
            if (!out.empty()) out += '\n';
            // Printing starts at the root's first child, and Print follows its siblings, so a
            // statement of several nodes shows as a flat run.
            out += Print(statement->getFirstChild());
        }
        return out;
    });
}

std::string Statement(std::string_view text) { return Parse(text); }

std::string Condition(std::string_view text) {
    return Catch([&] {
        SqlParser parser;
        return Print(parser.ParseCondition(text));
    });
}

}  // namespace kor::ksql::test
