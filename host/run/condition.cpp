// Reading and evaluating conditions.
#include "host/run/condition.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "host/world/nearest.h"

namespace vk::host {

namespace {

// The text is copied out of the line as it stands there, so column plus its length is where
// reading goes on. Empty text marks the end of the line.
struct Token {
  std::string text;
  std::size_t column = 0;  // 0-based
};

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_operator(char c) {
  return c == '<' || c == '>' || c == '=' || c == '!';
}

// The next token from column at: a parenthesis, a comparison operator, or a word ending at a
// blank, a parenthesis or an operator. Empty text at the end of the line.
Token next_token(std::string_view text, std::size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  // The column is fixed after the blanks and before the end test, so that an error at the end of
  // the line points past its last character.
  Token t{"", at};
  if (at >= text.size()) return t;
  char c = text[at];
  if (c == '(' || c == ')') {
    t.text = std::string(1, c);
  } else if (is_operator(c)) {
    // An operator takes at most one further character, and only a "=". "<=5" gives "<=", while
    // "=>" gives "=" alone, which compare_of refuses.
    std::size_t end = at + 1;
    if (end < text.size() && text[end] == '=') ++end;
    t.text = std::string(text.substr(at, end - at));
  } else {
    std::size_t end = at;
    while (end < text.size() && !is_blank(text[end]) && text[end] != '(' && text[end] != ')' &&
           !is_operator(text[end]))
      ++end;
    t.text = std::string(text.substr(at, end - at));
  }
  return t;
}

// A token as error messages quote it. Empty text would read as "", so the end of the line is put
// in words.
std::string shown(const Token &t) {
  return t.text.empty() ? "the end of the line" : "\"" + t.text + "\"";
}

// No value for anything that is not a whole comparison: a word, but also the lone "=" and "!" that
// next_token lets through.
std::optional<Condition::Compare> compare_of(const std::string &op) {
  using C = Condition::Compare;
  if (op == "<") return C::Less;
  if (op == "<=") return C::LessEqual;
  if (op == ">") return C::Greater;
  if (op == ">=") return C::GreaterEqual;
  if (op == "==") return C::Equal;
  if (op == "!=") return C::NotEqual;
  return std::nullopt;
}

// Equal and NotEqual compare the doubles exactly, without a tolerance. test() has already turned a
// NaN away, which would otherwise make NotEqual true.
bool holds(Condition::Compare c, double value, double number) {
  using C = Condition::Compare;
  switch (c) {
    case C::Less:
      return value < number;
    case C::LessEqual:
      return value <= number;
    case C::Greater:
      return value > number;
    case C::GreaterEqual:
      return value >= number;
    case C::Equal:
      return value == number;
    case C::NotEqual:
      return value != number;
  }
  return false;
}

// True for the comparisons that start to hold at a crossing of the number, whose time can be
// interpolated. Equality has no such side to cross from.
bool ordering(Condition::Compare c) {
  return c != Condition::Compare::Equal && c != Condition::Compare::NotEqual;
}

}  // namespace

// A recursive descent over the grammar
//   condition := conjunction { "or" conjunction }
//   conjunction := factor { "and" factor }
//   factor := "not" factor | "(" condition ")" | VESSEL QUANTITY [ OPERATOR NUMBER ]
class ConditionReader {
 public:
  // Reads the first token at once: the parsing methods all expect token_ to be the next one not
  // yet consumed, and leave it so. The text, the file name and the condition are not copied and
  // must outlive the reader.
  ConditionReader(Condition &c, std::string_view text, std::size_t at, const std::string &file,
                  int line)
      : c_(c), text_(text), file_(file), line_(line) {
    advance(at);
  }

  // Returns the index of the condition's top node. A chain groups to the left: "A or B or C"
  // becomes Or(Or(A, B), C), with operands stored before the node that joins them.
  int condition() {
    int left = conjunction();
    while (token_.text == "or") {
      advance();
      left = join(Condition::Node::Or, left, conjunction());
    }
    return left;
  }
  std::size_t column() const { return token_.column; }
  // A ")" after the whole condition has no "(" to close.
  void expect_no_closing() const {
    // factor() consumes the ")" of the groups it opened, so one still waiting here belongs to
    // none.
    if (token_.text == ")") fail("\")\" without a \"(\" before it");
  }

 private:
  using Node = Condition::Node;

  // Points at the token being looked at, so a check must fail before it advances past the
  // offender. Token columns count from 0, reported ones from 1.
  [[noreturn]] void fail(const std::string &why) const {
    throw InputError(file_, line_, why, static_cast<int>(token_.column) + 1);
  }
  void advance() { advance(token_.column + token_.text.size()); }
  void advance(std::size_t at) { token_ = next_token(text_, at); }

  // Operands are indices into nodes_ rather than pointers, because the vector may move its nodes
  // as it grows during parsing.
  int join(Node::Kind kind, int a, int b) {
    Node n;
    n.kind = kind;
    n.a = a;
    n.b = b;
    c_.nodes_.push_back(std::move(n));
    return static_cast<int>(c_.nodes_.size()) - 1;
  }

  // Being called from condition() for its operands is what makes "and" bind tighter: in "A or B
  // and C" the right operand of the Or is the whole "B and C".
  int conjunction() {
    int left = factor();
    while (token_.text == "and") {
      advance();
      left = join(Node::And, left, factor());
    }
    return left;
  }

  // Reads one test, a negation or a group, and returns its node's index. "not" takes a single
  // factor, so "not A landed and B landed" negates the first test alone.
  int factor() {
    if (token_.text == "not") {
      advance();
      return join(Node::Not, factor(), -1);
    }
    // A group adds no node of its own: the index of its inner condition is passed up, and the
    // nesting of the nodes keeps the grouping.
    if (token_.text == "(") {
      advance();
      int inner = condition();
      if (token_.text != ")") fail("expected \"and\", \"or\" or \")\", got " + shown(token_));
      advance();
      return inner;
    }
    // "and", "or" and, through the branch above, "not" are reserved here, so a vessel of such a
    // name cannot be tested.
    if (token_.text.empty() || token_.text == ")" || is_operator(token_.text[0]) ||
        token_.text == "and" || token_.text == "or")
      fail("expected a vessel name, got " + shown(token_));
    Node n;
    n.vessel = token_.text;
    advance();
    if (token_.text.empty() || token_.text == "(" || token_.text == ")" ||
        is_operator(token_.text[0]))
      fail("expected a quantity after \"" + n.vessel + "\", got " + shown(token_));
    const std::string name = token_.text;
    std::optional<Quantity> q = quantity_named(name);
    if (!q) fail("unknown quantity \"" + name + "\"" + valid_names(name, quantity_names()));
    // Refused while reading, as a quantity whose value is text has no number to put into
    // Node::value.
    if (q->kind == Quantity::Kind::Fixed && info(q->fixed).text)
      fail("\"" + name + "\" is a word, not a number: a condition cannot compare it");
    n.quantity = *q;
    advance();
    std::optional<Condition::Compare> compare =
        token_.text.empty() ? std::nullopt : compare_of(token_.text);
    // After landed the next word may be "and", "or", ")" or a script's action, so only an operator
    // is an error. The second half of the test catches "=" and "!", for which compare is empty.
    if (q->kind == Quantity::Kind::Fixed && q->fixed == Q::landed) {
      if (compare || (!token_.text.empty() && is_operator(token_.text[0])))
        fail("\"" + name + "\" is true or false: it stands alone (\"" + n.vessel + " " + name +
             "\", \"not " + n.vessel + " " + name + "\"), without a comparison");
    } else {
      if (!compare)
        fail("expected a comparison (<, <=, >, >=, ==, !=) after \"" + name + "\", got " +
             shown(token_));
      std::string op = token_.text;
      advance();
      // The number runs to the next blank or parenthesis, so that "1e-3" and "-5" read whole.
      std::size_t end = token_.column;
      while (end < text_.size() && !is_blank(text_[end]) && text_[end] != ')' && text_[end] != '(')
        ++end;
      std::string word(text_.substr(token_.column, end - token_.column));
      char *stop = nullptr;
      // The number must use up the word: "20km" leaves stop at "k" and is refused. "inf", "nan"
      // and an overflowing "1e999" do convert, and fail the isfinite test instead. For an empty
      // word stop stays null, so emptiness is tested before it is read.
      double number = word.empty() ? 0 : std::strtod(word.c_str(), &stop);
      if (word.empty() || *stop != '\0' || !std::isfinite(number)) {
        Token got{word, token_.column};
        fail("expected a number after \"" + op + "\", got " + shown(got));
      }
      n.compare = compare;
      n.number = number;
      advance(end);
    }
    c_.nodes_.push_back(std::move(n));
    return static_cast<int>(c_.nodes_.size()) - 1;
  }

  Condition &c_;
  std::string_view text_;
  const std::string &file_;
  int line_;
  Token token_;
};

// With "A landed fire" and from 0, the reader stops at "fire": end becomes 9 and the kept text is
// "A landed", without the blank between them.
Condition Condition::parse(std::string_view text, std::size_t from, const std::string &file,
                           int line, std::size_t &end) {
  Condition c;
  ConditionReader reader(c, text, from, file, line);
  c.root_ = reader.condition();
  reader.expect_no_closing();
  end = reader.column();
  std::string_view body = text.substr(from, end - from);
  while (!body.empty() && is_blank(body.back())) body.remove_suffix(1);
  while (!body.empty() && is_blank(body.front())) body.remove_prefix(1);
  c.text_ = std::string(body);
  return c;
}

// The reader skips blanks before its last token, so trailing blanks bring end to the text's size
// and are not an error.
Condition Condition::parse_whole(std::string_view text, const std::string &file, int line) {
  std::size_t end = 0;
  Condition c = parse(text, 0, file, line, end);
  if (end < text.size())
    throw InputError(file, line,
                     "expected \"and\" or \"or\", got \"" + std::string(text.substr(end)) + "\"",
                     static_cast<int>(end) + 1);
  return c;
}

// Tests one node at this boundary and stores the result in it for the next. Without a value the
// history is dropped too, so that no later crossing is interpolated over the gap.
Condition::Outcome Condition::test(World &world, Node &n) {
  Outcome out;
  double now = world.sim_time();
  out.since = now;
  const Vessel *v = world.find_vessel(n.vessel);
  double value = v ? host::value(world, *v, n.quantity) : std::nan("");
  // Set once and never cleared, even when the quantity has no value yet: never_seen() asks about
  // the vessel, not the quantity.
  if (v) n.seen = true;
  if (std::isnan(value)) {
    n.had_value = false;
    n.held = false;
    return out;
  }
  out.holds = n.compare ? holds(*n.compare, value, n.number) : value != 0;
  if (out.holds && n.had_value) {
    // A test that held before counts from the last boundary, not from when it first became true.
    // In an And the later time then comes from the test that has just changed.
    if (n.held) {
      out.since = n.t;
    } else if (n.compare && ordering(*n.compare) && value != n.value) {
      // The straight line between the two boundaries' values crosses the number here.
      double f = (n.number - n.value) / (value - n.value);
      // For "altitude < 20000" with 20100 at 10.0 s and 19900 at 10.1 s, f is -100 / -200 = 0.5
      // and the time 10.05 s. The clamp keeps it between the boundaries and turns a NaN f, as
      // infinite values can give, into 0.
      out.since = n.t + (now - n.t) * std::fmin(1.0, std::fmax(0.0, f));
    }
  }
  // Stored last, since the interpolation above still needs the previous values.
  n.had_value = true;
  n.held = out.holds;
  n.value = value;
  n.t = now;
  return out;
}

Condition::Outcome Condition::evaluate(World &world, int index) {
  Node &n = nodes_[static_cast<std::size_t>(index)];
  if (n.kind == Node::Test) return test(world, n);
  // Both operands always, so that every test keeps its values for the next boundary.
  Outcome a = evaluate(world, n.a);
  // The time a test became false is not kept, so a Not that holds dates from this boundary.
  if (n.kind == Node::Not) return {!a.holds, world.sim_time()};
  Outcome b = evaluate(world, n.b);
  // An And is true once its later operand is, an Or from its earlier one: with 10.02 and 10.07
  // they give 10.07 and 10.02.
  if (n.kind == Node::And) return {a.holds && b.holds, std::fmax(a.since, b.since)};
  if (a.holds && b.holds) return {true, std::fmin(a.since, b.since)};
  return a.holds ? a : b.holds ? b : Outcome{false, world.sim_time()};
}

Condition::Outcome Condition::evaluate(World &world) {
  return evaluate(world, root_);
}

// Before the first evaluation this lists all vessels named. A vessel used in several tests is
// listed once, at its first place.
std::vector<std::string> Condition::never_seen() const {
  std::vector<std::string> out;
  for (const Node &n : nodes_)
    if (n.kind == Node::Test && !n.seen) {
      bool listed = false;
      for (const std::string &name : out) listed = listed || name == n.vessel;
      if (!listed) out.push_back(n.vessel);
    }
  return out;
}

}  // namespace vk::host
