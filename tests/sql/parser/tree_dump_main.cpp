// sql_tree_dump: prints the syntax trees of SQL texts, and what the walker makes of them, so
// that a change to the scanner, the parser or the walker can be checked to leave every tree as
// it was: dump a corpus before and after the change and compare the outputs.
//
//   sql_tree_dump PATH...
//
// A PATH is a file, one text, or a folder, each of whose files is one text (in name order).
// For each text it prints the file name, then each statement's tree, one node a line indented
// by depth as "type text [start,end)", or the syntax error; then the class of each statement
// node the walker made, or the walker's refusal.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "kor/engine.h"
#include "kshared/base/exception.h"
#include "sql/parser/sql_ast.h"
#include "sql/parser/sql_parser.h"
#include "sql/walker/KSQL_TreeParser.hpp"

namespace {

using namespace kor::ksql;

void DumpNode(std::ostringstream& out, const antlr::RefAST& node, int depth) {
    // Sibling runs are long (a VALUES list, a script), so siblings are a loop and only
    // children recurse.
    for (antlr::RefAST at = node; at; at = at->getNextSibling()) {
        const SqlAST& span = SqlAST::From(at);
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << at->getType() << ' ' << at->getText() << " ["
            << span.get_StartOffset() << ',' << span.get_EndOffset() << ")\n";
        if (at->getFirstChild()) DumpNode(out, at->getFirstChild(), depth + 1);
    }
}

std::string MessageOf(const kor::xException& failure) {
    return std::to_string(failure.get_ErrorCode()) + " " + failure.what();
}

std::string Dump(SqlParser& parser, KSQL_TreeParser& walker, const std::string& text) {
    std::ostringstream out;
    antlr::RefAST tree;
    try {
        tree = parser.ParseStatements(text);
    } catch (const kor::xException& failure) {
        out << "error: " << MessageOf(failure) << '\n';
        return out.str();
    }
    DumpNode(out, tree, 0);
    try {
        walker.mInTrigger = false;
        walker.mNewAlias.clear();
        walker.mOldAlias.clear();
        walker.mDepth = 0;
        walker.mText = text;
        const kor::smart_ptr<StatementList> statements = walker.statement_list(tree);
        for (const kor::smart_ptr<I_SqlNode>& statement : *statements)
            out << "walks to " << (statement ? typeid(*statement).name() : "nothing") << '\n';
    } catch (const antlr::ANTLRException& failure) {
        out << "walk error: " << failure.toString() << '\n';
    } catch (const kor::xException& failure) {
        out << "walk error: " << MessageOf(failure) << '\n';
    }
    walker.mText = {};
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    // The walker makes statement nodes, which need the engine.
    kor::KestrolanInit(1u << 20);
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> inside;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) inside.push_back(entry.path());
            std::sort(inside.begin(), inside.end());
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(path);
        }
    }
    SqlParser parser;
    KSQL_TreeParser walker;
    for (const std::filesystem::path& file : files) {
        std::ifstream input(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        const std::string dump = Dump(parser, walker, text);
        std::printf("== %s\n%s", file.filename().c_str(), dump.c_str());
    }
    return 0;
}
