// Working storage of one expression evaluation, shared by the evaluator's
// source files. Operand texts live in one pool; the token list and the
// postfix form hold nodes that point into it, so no byte of a literal is
// ever taken for a separator. A context is reused by every evaluation at the
// same nesting depth, keeping its capacity.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/eval/KivCalculationLib.h"

namespace kiv {

struct TKivCalculation::TExprNode {
  enum Kind : uint8_t {
    Operand,   // a text of the pool
    Operator,  // an operator code standing where an operand was expected
    Join,      // left, right, operator: one reduced operation
    Empty,     // the postfix form of "()" or an unclosed parenthesis
  };
  Kind kind = Empty;
  char code = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  int left = -1;
  int right = -1;
};

struct TKivCalculation::TExprContext {
  struct TPostfixItem {
    bool isOperator;
    char code;
    uint32_t offset;
    uint32_t length;
  };

  std::string pool;
  std::vector<TExprNode> nodes;
  // One token list and one text per depth of parentheses (deques keep
  // references stable while deeper levels are added).
  std::deque<std::vector<int>> tokenLists;
  std::deque<std::string> parenTexts;
  int parenDepth = 0;
  std::vector<TPostfixItem> postfix;
  std::vector<int> walk;
  TValueStack stack;
  // The index pieces of a reference resolved at this depth.
  std::vector<std::string> indexPieces;

  std::vector<int>& TokenList(int depth) {
    while (static_cast<int>(tokenLists.size()) <= depth) tokenLists.emplace_back();
    return tokenLists[static_cast<size_t>(depth)];
  }
  std::string& ParenText(int depth) {
    while (static_cast<int>(parenTexts.size()) <= depth) parenTexts.emplace_back();
    return parenTexts[static_cast<size_t>(depth)];
  }
  std::string_view Text(const TExprNode& node) const {
    return std::string_view(pool).substr(node.offset, node.length);
  }
  // Nodes are built in place, field by field in one go.
  int AddNode(TExprNode::Kind kind, char code, uint32_t offset, uint32_t length, int left, int right) {
    TExprNode& node = nodes.emplace_back();
    node.kind = kind;
    node.code = code;
    node.offset = offset;
    node.length = length;
    node.left = left;
    node.right = right;
    return static_cast<int>(nodes.size()) - 1;
  }
  int AddOperand(size_t offset, size_t length) {
    return AddNode(TExprNode::Operand, 0, static_cast<uint32_t>(offset), static_cast<uint32_t>(length), -1,
                   -1);
  }
  int AddOperator(char code) { return AddNode(TExprNode::Operator, code, 0, 0, -1, -1); }
  int AddJoin(char code, int left, int right) { return AddNode(TExprNode::Join, code, 0, 0, left, right); }
  int AddEmpty() { return AddNode(TExprNode::Empty, 0, 0, 0, -1, -1); }
};

}  // namespace kiv
