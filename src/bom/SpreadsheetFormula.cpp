#include "bom/SpreadsheetFormula.h"

#include <QList>
#include <QSet>
#include <QString>

namespace Corvane {

namespace {

// What a part of a formula gives. Any: it cannot be told (a reference, a name, a function
// that may give text).
enum class ResultType { Number, Truth, Error, Text, Any };

bool certainlyNoText(ResultType type)
{
    return type == ResultType::Number || type == ResultType::Truth || type == ResultType::Error;
}

// The type that either of two results may have: an IF of two numbers gives a number.
ResultType either(ResultType a, ResultType b)
{
    if (a == b)
        return a;
    return certainlyNoText(a) && certainlyNoText(b) ? ResultType::Number : ResultType::Any;
}

struct Token
{
    enum class Kind {
        Number,
        Text,
        Truth,
        Error,
        Reference, // a cell, range, sheet-qualified or structured reference, or a defined name
        Array,     // an array constant {...}
        Function,  // a function's name, followed by "("
        Open,
        Close,
        Comma,
        Operator,
        Invalid,
    };
    Kind kind = Kind::Invalid;
    QString text; // Function: the upper-case name; Operator: the operator
};

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') ||
           c == QLatin1Char('$') || c == QLatin1Char('!') || c == QLatin1Char(':') ||
           c == QLatin1Char('\\') || c == QLatin1Char('?') || c == QLatin1Char('#');
}

// Moves `i` past a quoted run that starts at it ("..." or '...', the quote doubled inside
// stands for itself). False when the run is not closed.
bool skipQuoted(QStringView text, qsizetype &i)
{
    const QChar quote = text.at(i);
    for (++i; i < text.size(); ++i) {
        if (text.at(i) != quote)
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == quote) {
            ++i;
            continue;
        }
        ++i;
        return true;
    }
    return false;
}

// Moves `i` past a bracketed run that starts at it ("[...]" or "{...}", nested, texts inside
// skipped whole). False when it is not closed.
bool skipBracketed(QStringView text, qsizetype &i)
{
    const QChar open = text.at(i);
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('}');
    int depth = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') && open == QLatin1Char('{')) {
            if (!skipQuoted(text, i))
                return false;
            continue;
        }
        ++i;
        if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return true;
        }
    }
    return false;
}

QList<Token> tokenize(QStringView text)
{
    QList<Token> tokens;
    const auto add = [&tokens](Token::Kind kind, const QString &tokenText = QString()) {
        tokens.append({kind, tokenText});
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == QLatin1Char('"')) {
            if (!skipQuoted(text, i))
                return {{Token::Kind::Invalid, {}}};
            add(Token::Kind::Text);
        } else if (c == QLatin1Char('{')) {
            if (!skipBracketed(text, i))
                return {{Token::Kind::Invalid, {}}};
            add(Token::Kind::Array);
        } else if (c == QLatin1Char('#')) {
            // An error value: #N/A, #DIV/0!, #VALUE!, #REF!, #NAME?, #NUM!, #NULL!
            for (++i; i < text.size(); ++i) {
                const QChar e = text.at(i);
                if (!e.isLetterOrNumber() && e != QLatin1Char('/'))
                    break;
            }
            if (i < text.size() &&
                (text.at(i) == QLatin1Char('!') || text.at(i) == QLatin1Char('?')))
                ++i;
            add(Token::Kind::Error);
        } else if (c.isDigit() ||
                   (c == QLatin1Char('.') && i + 1 < text.size() && text.at(i + 1).isDigit())) {
            while (i < text.size() && (text.at(i).isDigit() || text.at(i) == QLatin1Char('.')))
                ++i;
            if (i < text.size() &&
                (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
                qsizetype j = i + 1;
                if (j < text.size() &&
                    (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < text.size() && text.at(j).isDigit()) {
                    i = j;
                    while (i < text.size() && text.at(i).isDigit())
                        ++i;
                }
            }
            // "1:3" is a range of whole rows, "1A" no number.
            if (i < text.size() && isNameCharacter(text.at(i))) {
                while (i < text.size() && isNameCharacter(text.at(i)))
                    ++i;
                add(Token::Kind::Reference);
            } else {
                add(Token::Kind::Number);
            }
        } else if (isNameCharacter(c) || c == QLatin1Char('\'') || c == QLatin1Char('[')) {
            // A name, a reference ("Sheet1!A1", "'My sheet'!A1:B2", "Table1[Qty]",
            // "[1]Sheet1!A1") or a function's name.
            while (i < text.size()) {
                const QChar n = text.at(i);
                if (n == QLatin1Char('\'')) {
                    if (!skipQuoted(text, i))
                        return {{Token::Kind::Invalid, {}}};
                } else if (n == QLatin1Char('[')) {
                    if (!skipBracketed(text, i))
                        return {{Token::Kind::Invalid, {}}};
                } else if (isNameCharacter(n)) {
                    ++i;
                } else {
                    break;
                }
            }
            QString name = text.mid(start, i - start).toString().toUpper();
            if (i < text.size() && text.at(i) == QLatin1Char('(')) {
                // Functions newer than the file format carry a prefix.
                for (const QLatin1String prefix :
                     {QLatin1String("_XLFN."), QLatin1String("_XLWS.")}) {
                    if (name.startsWith(prefix))
                        name.remove(0, prefix.size());
                }
                add(Token::Kind::Function, name);
            } else if (name == QLatin1String("TRUE") || name == QLatin1String("FALSE")) {
                add(Token::Kind::Truth);
            } else {
                add(Token::Kind::Reference);
            }
        } else if (c == QLatin1Char('(')) {
            ++i;
            add(Token::Kind::Open);
        } else if (c == QLatin1Char(')')) {
            ++i;
            add(Token::Kind::Close);
        } else if (c == QLatin1Char(',')) {
            ++i;
            add(Token::Kind::Comma);
        } else if (QStringLiteral("+-*/^&=%@").contains(c)) {
            ++i;
            add(Token::Kind::Operator, QString(c));
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            ++i;
            if (i < text.size() && (text.at(i) == QLatin1Char('=') ||
                                    (c == QLatin1Char('<') && text.at(i) == QLatin1Char('>'))))
                ++i;
            add(Token::Kind::Operator, text.mid(start, i - start).toString());
        } else {
            return {{Token::Kind::Invalid, {}}};
        }
    }
    return tokens;
}

// Functions that give a number whatever their arguments (or an error).
const QSet<QString> &numberFunctions()
{
    static const QSet<QString> names{
        "ABS",        "AGGREGATE",    "AVERAGE",  "AVERAGEA", "AVERAGEIF", "AVERAGEIFS",
        "CEILING",    "CEILING.MATH", "COLUMN",   "COLUMNS",  "COUNT",     "COUNTA",
        "COUNTBLANK", "COUNTIF",      "COUNTIFS", "EVEN",     "EXP",       "FIND",
        "FLOOR",      "FLOOR.MATH",   "INT",      "LARGE",    "LEN",       "LN",
        "LOG",        "LOG10",        "MATCH",    "MAX",      "MAXA",      "MAXIFS",
        "MEDIAN",     "MIN",          "MINA",     "MINIFS",   "MOD",       "MROUND",
        "N",          "ODD",          "PI",       "POWER",    "PRODUCT",   "QUOTIENT",
        "RAND",       "RANDBETWEEN",  "RANK",     "ROUND",    "ROUNDDOWN", "ROUNDUP",
        "ROW",        "ROWS",         "SEARCH",   "SIGN",     "SMALL",     "SQRT",
        "STDEV",      "SUBTOTAL",     "SUM",      "SUMIF",    "SUMIFS",    "SUMPRODUCT",
        "SUMSQ",      "TRUNC",        "VALUE",    "VAR"};
    return names;
}

// Functions that give a truth value whatever their arguments (or an error).
const QSet<QString> &truthFunctions()
{
    static const QSet<QString> names{
        "AND",       "EXACT",    "ISBLANK", "ISERR", "ISERROR", "ISEVEN", "ISLOGICAL", "ISNA",
        "ISNONTEXT", "ISNUMBER", "ISODD",   "ISREF", "ISTEXT",  "NOT",    "OR",        "XOR"};
    return names;
}

// Reads the result type of a formula from its tokens, by the operators' precedence (lowest
// first: comparison, "&", + -, * /, ^, %, a leading sign). Anything it cannot make out gives
// Any.
class ResultReader
{
public:
    explicit ResultReader(const QList<Token> &tokens)
        : m_tokens(tokens)
    {}

    ResultType read()
    {
        const ResultType type = comparison();
        return m_failed || m_next != m_tokens.size() ? ResultType::Any : type;
    }

private:
    // Excel nests functions at most 64 deep; a deeper formula is not made out.
    static constexpr int MaxDepth = 100;

    bool atOperator(std::initializer_list<const char *> operators) const
    {
        if (m_next >= m_tokens.size() || m_tokens.at(m_next).kind != Token::Kind::Operator)
            return false;
        for (const char *op : operators) {
            if (m_tokens.at(m_next).text == QLatin1String(op))
                return true;
        }
        return false;
    }

    bool at(Token::Kind kind) const
    {
        return m_next < m_tokens.size() && m_tokens.at(m_next).kind == kind;
    }

    ResultType comparison()
    {
        ResultType type = concatenation();
        while (!m_failed && atOperator({"=", "<>", "<", ">", "<=", ">="})) {
            ++m_next;
            concatenation();
            type = ResultType::Truth;
        }
        return type;
    }

    ResultType concatenation()
    {
        ResultType type = sum();
        while (!m_failed && atOperator({"&"})) {
            ++m_next;
            sum();
            type = ResultType::Text;
        }
        return type;
    }

    ResultType sum()
    {
        ResultType type = product();
        while (!m_failed && atOperator({"+", "-"})) {
            ++m_next;
            product();
            type = ResultType::Number;
        }
        return type;
    }

    ResultType product()
    {
        ResultType type = power();
        while (!m_failed && atOperator({"*", "/"})) {
            ++m_next;
            power();
            type = ResultType::Number;
        }
        return type;
    }

    ResultType power()
    {
        ResultType type = percent();
        while (!m_failed && atOperator({"^"})) {
            ++m_next;
            percent();
            type = ResultType::Number;
        }
        return type;
    }

    ResultType percent()
    {
        ResultType type = sign();
        while (!m_failed && atOperator({"%"})) {
            ++m_next;
            type = ResultType::Number;
        }
        return type;
    }

    ResultType sign()
    {
        // A minus makes a number of anything; a plus, or "@", gives its operand as it is.
        bool negated = false;
        while (atOperator({"-", "+", "@"})) {
            negated = negated || m_tokens.at(m_next).text == QLatin1String("-");
            ++m_next;
        }
        const ResultType type = operand();
        return negated ? ResultType::Number : type;
    }

    ResultType operand()
    {
        if (m_next >= m_tokens.size() || ++m_depth > MaxDepth) {
            m_failed = true;
            return ResultType::Any;
        }
        const Token &token = m_tokens.at(m_next++);
        ResultType type = ResultType::Any;
        switch (token.kind) {
        case Token::Kind::Number:
            type = ResultType::Number;
            break;
        case Token::Kind::Text:
            type = ResultType::Text;
            break;
        case Token::Kind::Truth:
            type = ResultType::Truth;
            break;
        case Token::Kind::Error:
            type = ResultType::Error;
            break;
        case Token::Kind::Reference:
        case Token::Kind::Array:
            type = ResultType::Any;
            break;
        case Token::Kind::Open:
            type = comparison();
            // "(A1,B1)" is a union of references.
            if (!at(Token::Kind::Close))
                m_failed = true;
            ++m_next;
            break;
        case Token::Kind::Function:
            type = function(token.text);
            break;
        case Token::Kind::Close:
        case Token::Kind::Comma:
        case Token::Kind::Operator:
        case Token::Kind::Invalid:
            m_failed = true;
            break;
        }
        --m_depth;
        return type;
    }

    // The function's arguments follow its name: "(" arguments separated by "," ")". An
    // argument left out ("IF(A1,,2)") counts as a number.
    ResultType function(const QString &name)
    {
        QList<ResultType> arguments;
        if (!at(Token::Kind::Open)) {
            m_failed = true;
            return ResultType::Any;
        }
        ++m_next;
        if (at(Token::Kind::Close)) {
            ++m_next;
        } else {
            while (!m_failed) {
                arguments.append(at(Token::Kind::Comma) || at(Token::Kind::Close)
                                     ? ResultType::Number
                                     : comparison());
                if (at(Token::Kind::Comma)) {
                    ++m_next;
                } else if (at(Token::Kind::Close)) {
                    ++m_next;
                    break;
                } else {
                    m_failed = true;
                }
            }
        }
        if (m_failed)
            return ResultType::Any;
        if (numberFunctions().contains(name))
            return ResultType::Number;
        if (truthFunctions().contains(name))
            return ResultType::Truth;
        // IF gives one of its two branches (FALSE without a second one); IFERROR its value or
        // its fallback.
        if (name == QLatin1String("IF") && arguments.size() >= 2 && arguments.size() <= 3)
            return either(arguments.at(1),
                          arguments.size() == 3 ? arguments.at(2) : ResultType::Truth);
        if (name == QLatin1String("IFERROR") && arguments.size() == 2)
            return either(arguments.at(0), arguments.at(1));
        return ResultType::Any;
    }

    const QList<Token> &m_tokens;
    qsizetype m_next = 0;
    int m_depth = 0;
    bool m_failed = false;
};

} // namespace

bool SpreadsheetFormula::mayGiveText(QStringView formula)
{
    const QList<Token> tokens = tokenize(formula);
    if (tokens.isEmpty())
        return true;
    return !certainlyNoText(ResultReader(tokens).read());
}

} // namespace Corvane
