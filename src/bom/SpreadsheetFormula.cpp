#include "bom/SpreadsheetFormula.h"

#include "model/ComponentId.h"
#include "utils/InvisibleCharacters.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace Corvane {

namespace {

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
    // Function: the upper-case name without a prefix; Operator: the operator; Text: the text
    // without its quotes; Reference: as written
    QString text;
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
            add(Token::Kind::Text, text.mid(start + 1, i - start - 2)
                                       .toString()
                                       .replace(QLatin1String("\"\""), QLatin1String("\"")));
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
                add(Token::Kind::Reference, text.mid(start, i - start).toString());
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
                add(Token::Kind::Reference, text.mid(start, i - start).toString());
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

using Yield = SpreadsheetFormula::Yield;

// A cell may hold part-number characters only: "C", "c", digits, white space (trimmed away at
// its ends) and double quotes (one pair around it taken away). Its invisible characters, which
// the BOM reader does not look at, are taken out before.
bool isPartNumberCharacter(QChar c)
{
    return c == QLatin1Char('C') || c == QLatin1Char('c') || c.isDigit() || c.isSpace() ||
           c == QLatin1Char('"');
}

// Functions that give a number (or an error) whatever their arguments: arithmetic, dates and
// times, statistics, positions, lengths, counts, finance.
const QSet<QString> &numberFunctions()
{
    static const QSet<QString> names{
        // Arithmetic and trigonometry
        "ABS", "ACOS", "ACOSH", "ACOT", "ACOTH", "AGGREGATE", "ASIN", "ASINH", "ATAN", "ATAN2",
        "ATANH", "CEILING", "CEILING.MATH", "CEILING.PRECISE", "COMBIN", "COMBINA", "COS", "COSH",
        "COT", "COTH", "CSC", "CSCH", "DEGREES", "EVEN", "EXP", "FACT", "FACTDOUBLE", "FLOOR",
        "FLOOR.MATH", "FLOOR.PRECISE", "GCD", "INT", "ISO.CEILING", "LCM", "LN", "LOG", "LOG10",
        "MDETERM", "MINVERSE", "MMULT", "MOD", "MROUND", "MULTINOMIAL", "MUNIT", "ODD", "PI",
        "POWER", "PRODUCT", "QUOTIENT", "RADIANS", "RAND", "RANDARRAY", "RANDBETWEEN", "ROUND",
        "ROUNDDOWN", "ROUNDUP", "SEC", "SECH", "SEQUENCE", "SERIESSUM", "SIGN", "SIN", "SINH",
        "SQRT", "SQRTPI", "SUBTOTAL", "SUM", "SUMIF", "SUMIFS", "SUMPRODUCT", "SUMSQ", "SUMX2MY2",
        "SUMX2PY2", "SUMXMY2", "TAN", "TANH", "TRUNC",
        // Dates and times, which are numbers
        "DATE", "DATEDIF", "DATEVALUE", "DAY", "DAYS", "DAYS360", "EDATE", "EOMONTH", "HOUR",
        "ISOWEEKNUM", "MINUTE", "MONTH", "NETWORKDAYS", "NETWORKDAYS.INTL", "NOW", "SECOND", "TIME",
        "TIMEVALUE", "TODAY", "WEEKDAY", "WEEKNUM", "WORKDAY", "WORKDAY.INTL", "YEAR", "YEARFRAC",
        // Counts and statistics
        "AVEDEV", "AVERAGE", "AVERAGEA", "AVERAGEIF", "AVERAGEIFS", "BETA.DIST", "BETA.INV",
        "BETADIST", "BETAINV", "BINOM.DIST", "BINOM.DIST.RANGE", "BINOM.INV", "BINOMDIST",
        "CHIDIST", "CHIINV", "CHITEST", "CHISQ.DIST", "CHISQ.DIST.RT", "CHISQ.INV", "CHISQ.INV.RT",
        "CHISQ.TEST", "CONFIDENCE", "CONFIDENCE.NORM", "CONFIDENCE.T", "CORREL", "COUNT", "COUNTA",
        "COUNTBLANK", "COUNTIF", "COUNTIFS", "COVAR", "COVARIANCE.P", "COVARIANCE.S", "CRITBINOM",
        "DEVSQ", "EXPON.DIST", "EXPONDIST", "F.DIST", "F.DIST.RT", "F.INV", "F.INV.RT", "F.TEST",
        "FDIST", "FINV", "FISHER", "FISHERINV", "FORECAST", "FORECAST.LINEAR", "FREQUENCY", "FTEST",
        "GAMMA", "GAMMA.DIST", "GAMMA.INV", "GAMMADIST", "GAMMAINV", "GAMMALN", "GAMMALN.PRECISE",
        "GAUSS", "GEOMEAN", "GROWTH", "HARMEAN", "HYPGEOM.DIST", "HYPGEOMDIST", "INTERCEPT", "KURT",
        "LARGE", "LINEST", "LOGEST", "LOGINV", "LOGNORM.DIST", "LOGNORM.INV", "LOGNORMDIST", "MAX",
        "MAXA", "MAXIFS", "MEDIAN", "MIN", "MINA", "MINIFS", "MODE", "MODE.MULT", "MODE.SNGL",
        "NEGBINOM.DIST", "NEGBINOMDIST", "NORM.DIST", "NORM.INV", "NORM.S.DIST", "NORM.S.INV",
        "NORMDIST", "NORMINV", "NORMSDIST", "NORMSINV", "PEARSON", "PERCENTILE", "PERCENTILE.EXC",
        "PERCENTILE.INC", "PERCENTRANK", "PERCENTRANK.EXC", "PERCENTRANK.INC", "PERMUT",
        "PERMUTATIONA", "PHI", "POISSON", "POISSON.DIST", "PROB", "QUARTILE", "QUARTILE.EXC",
        "QUARTILE.INC", "RANK", "RANK.AVG", "RANK.EQ", "RSQ", "SKEW", "SKEW.P", "SLOPE", "SMALL",
        "STANDARDIZE", "STDEV", "STDEV.P", "STDEV.S", "STDEVA", "STDEVP", "STDEVPA", "STEYX",
        "T.DIST", "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T", "T.TEST", "TDIST", "TINV", "TREND",
        "TRIMMEAN", "TTEST", "VAR", "VAR.P", "VAR.S", "VARA", "VARP", "VARPA", "WEIBULL",
        "WEIBULL.DIST", "Z.TEST", "ZTEST",
        // Positions, lengths, codes and conversions to numbers
        "AREAS", "CODE", "COLUMN", "COLUMNS", "ERROR.TYPE", "FIND", "FINDB", "LEN", "LENB", "MATCH",
        "N", "NUMBERVALUE", "ROW", "ROWS", "SEARCH", "SEARCHB", "SHEET", "SHEETS", "UNICODE",
        "VALUE", "XMATCH",
        // Finance
        "ACCRINT", "ACCRINTM", "CUMIPMT", "CUMPRINC", "DB", "DDB", "DISC", "DOLLARDE", "DOLLARFR",
        "DURATION", "EFFECT", "FV", "FVSCHEDULE", "INTRATE", "IPMT", "IRR", "ISPMT", "MDURATION",
        "MIRR", "NOMINAL", "NPER", "NPV", "PDURATION", "PMT", "PPMT", "PRICE", "PRICEDISC",
        "PRICEMAT", "PV", "RATE", "RECEIVED", "RRI", "SLN", "SYD", "VDB", "XIRR", "XNPV", "YIELD",
        "YIELDDISC", "YIELDMAT",
        // Engineering functions that give numbers
        "BESSELI", "BESSELJ", "BESSELK", "BESSELY", "BIN2DEC", "BITAND", "BITLSHIFT", "BITOR",
        "BITRSHIFT", "BITXOR", "CONVERT", "DECIMAL", "DELTA", "ERF", "ERF.PRECISE", "ERFC",
        "ERFC.PRECISE", "GESTEP", "HEX2DEC", "OCT2DEC"};
    return names;
}

// Functions that give a truth value (or an error) whatever their arguments.
const QSet<QString> &truthFunctions()
{
    static const QSet<QString> names{"AND",       "EXACT",    "FALSE",     "ISBLANK",   "ISERR",
                                     "ISERROR",   "ISEVEN",   "ISFORMULA", "ISLOGICAL", "ISNA",
                                     "ISNONTEXT", "ISNUMBER", "ISODD",     "ISOMITTED", "ISREF",
                                     "ISTEXT",    "NOT",      "OR",        "TRUE",      "XOR"};
    return names;
}

// Functions that give their one text argument on with no character added or taken away but
// for white space, or with letters in another case ("c" and "C" both begin a part number).
const QSet<QString> &passingFunctions()
{
    static const QSet<QString> names{"LOWER", "PROPER", "T", "TRIM", "UPPER"};
    return names;
}

// Functions whose text is made of characters of their arguments, some taken away or repeated:
// a "C" in it comes from an argument.
const QSet<QString> &cuttingFunctions()
{
    static const QSet<QString> names{"CLEAN",      "LEFT",      "LEFTB",      "MID",     "MIDB",
                                     "REPLACE",    "REPLACEB",  "REPT",       "RIGHT",   "RIGHTB",
                                     "SUBSTITUTE", "TEXTAFTER", "TEXTBEFORE", "TEXTJOIN"};
    return names;
}

// What "&" makes of two values: a text of both, which may be a part number only when each may
// consist of part-number characters and one may hold a "C".
Yield joinedText(const Yield &a, const Yield &b)
{
    Yield y;
    y.text = true;
    y.error = a.error || b.error;
    y.piece = a.piece && b.piece;
    y.letterC = a.letterC || b.letterC;
    y.partNumber = y.piece && y.letterC;
    return y;
}

// A text made of characters of `from` (any of them may be taken away or repeated).
Yield cutFrom(const Yield &from)
{
    Yield y;
    y.text = true;
    y.error = true;
    y.piece = true;
    y.letterC = from.letterC;
    y.partNumber = from.letterC;
    return y;
}

Yield errorOnly()
{
    Yield y;
    y.error = true;
    return y;
}

Yield truthValue()
{
    Yield y;
    y.truth = true;
    y.error = true;
    y.piece = true; // some spreadsheets join TRUE as "1"
    return y;
}

// A reference ("B2", "$B$2", "BOM!B2", "'My BOM'!$B2") read as a cell of the own sheet, moved by
// the context's offset where it is relative; anything else (a range, another sheet, a name, a
// table, another workbook) may give anything.
Yield referenceYield(const QString &reference, const SpreadsheetFormula::Context &context)
{
    if (!context.cell)
        return Yield::anything();
    QString cell = reference;
    const qsizetype bang = reference.lastIndexOf(QLatin1Char('!'));
    if (bang >= 0) {
        QString sheet = reference.left(bang);
        if (sheet.size() >= 2 && sheet.startsWith(QLatin1Char('\'')) &&
            sheet.endsWith(QLatin1Char('\'')))
            sheet = sheet.mid(1, sheet.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        else if (sheet.contains(QLatin1Char('\'')))
            return Yield::anything();
        // Sheet names are told apart without regard to case, as spreadsheet programs do.
        if (context.sheet.isEmpty() || sheet.compare(context.sheet, Qt::CaseInsensitive) != 0)
            return Yield::anything();
        cell = reference.mid(bang + 1);
    }
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})")));
    const QRegularExpressionMatch match = pattern.match(cell);
    if (!match.hasMatch())
        return Yield::anything();
    int column = 0;
    for (const QChar c : match.capturedView(2))
        column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
    qint64 row = match.capturedView(4).toLongLong();
    // Past the last column or row of a sheet it is no cell but a name ("LOG10000000").
    constexpr int MaxColumn = 16384;
    constexpr qint64 MaxRow = 1048576;
    if (column > MaxColumn || row < 1 || row > MaxRow)
        return Yield::anything();
    if (match.capturedView(1).isEmpty())
        column += context.columnOffset;
    if (match.capturedView(3).isEmpty())
        row += context.rowOffset;
    // Moved off the sheet, it is #REF!.
    if (column < 1 || column > MaxColumn || row < 1 || row > MaxRow)
        return errorOnly();
    return context.cell(int(row), column);
}

// An argument of a function: what it may give, and its text when it is a text written out.
struct Argument
{
    Yield yield;
    bool literal = false;
    QString text;
};

// Reads what a formula may give from its tokens, by the operators' precedence (lowest first:
// comparison, "&", + -, * /, ^, %, a leading sign). Anything it cannot make out may give
// anything.
class YieldReader
{
public:
    YieldReader(const QList<Token> &tokens, const SpreadsheetFormula::Context &context)
        : m_tokens(tokens)
        , m_context(context)
    {}

    Yield read()
    {
        const Yield yield = comparison();
        return m_failed || m_next != m_tokens.size() ? Yield::anything() : yield;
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

    Yield comparison()
    {
        Yield yield = concatenation();
        while (!m_failed && atOperator({"=", "<>", "<", ">", "<=", ">="})) {
            ++m_next;
            concatenation();
            yield = truthValue();
        }
        return yield;
    }

    Yield concatenation()
    {
        Yield yield = sum();
        while (!m_failed && atOperator({"&"})) {
            ++m_next;
            yield = joinedText(yield, sum());
        }
        return yield;
    }

    // + - * / ^ give a number of anything.
    Yield sum()
    {
        Yield yield = product();
        while (!m_failed && atOperator({"+", "-"})) {
            ++m_next;
            product();
            yield = number();
        }
        return yield;
    }

    Yield product()
    {
        Yield yield = power();
        while (!m_failed && atOperator({"*", "/"})) {
            ++m_next;
            power();
            yield = number();
        }
        return yield;
    }

    Yield power()
    {
        Yield yield = percent();
        while (!m_failed && atOperator({"^"})) {
            ++m_next;
            percent();
            yield = number();
        }
        return yield;
    }

    Yield percent()
    {
        Yield yield = sign();
        while (!m_failed && atOperator({"%"})) {
            ++m_next;
            yield = number();
        }
        return yield;
    }

    static Yield number()
    {
        Yield yield = Yield::ofNumber();
        yield.error = true;
        return yield;
    }

    Yield sign()
    {
        // A minus makes a number of anything; a plus, or "@", gives its operand as it is.
        bool negated = false;
        while (atOperator({"-", "+", "@"})) {
            negated = negated || m_tokens.at(m_next).text == QLatin1String("-");
            ++m_next;
        }
        const Yield yield = operand();
        return negated ? number() : yield;
    }

    Yield operand()
    {
        if (m_next >= m_tokens.size() || ++m_depth > MaxDepth) {
            m_failed = true;
            return Yield::anything();
        }
        const Token &token = m_tokens.at(m_next++);
        Yield yield = Yield::anything();
        switch (token.kind) {
        case Token::Kind::Number:
            yield = Yield::ofNumber();
            break;
        case Token::Kind::Text:
            yield = Yield::ofText(token.text);
            break;
        case Token::Kind::Truth:
            yield = truthValue();
            yield.error = false;
            break;
        case Token::Kind::Error:
            yield = errorOnly();
            break;
        case Token::Kind::Reference:
            yield = referenceYield(token.text, m_context);
            break;
        case Token::Kind::Array:
            break;
        case Token::Kind::Open:
            yield = comparison();
            // "(A1,B1)" is a union of references.
            if (!at(Token::Kind::Close))
                m_failed = true;
            ++m_next;
            break;
        case Token::Kind::Function:
            yield = function(token.text);
            break;
        case Token::Kind::Close:
        case Token::Kind::Comma:
        case Token::Kind::Operator:
        case Token::Kind::Invalid:
            m_failed = true;
            break;
        }
        --m_depth;
        return yield;
    }

    // The function's arguments follow its name: "(" arguments separated by "," ")". An
    // argument left out ("IF(A1,,2)") counts as the number 0.
    Yield function(const QString &name)
    {
        QList<Argument> arguments;
        if (!at(Token::Kind::Open)) {
            m_failed = true;
            return Yield::anything();
        }
        ++m_next;
        if (at(Token::Kind::Close)) {
            ++m_next;
        } else {
            while (!m_failed) {
                Argument argument;
                if (at(Token::Kind::Comma) || at(Token::Kind::Close)) {
                    argument.yield = Yield::ofNumber();
                } else {
                    const qsizetype start = m_next;
                    argument.yield = comparison();
                    argument.literal =
                        m_next == start + 1 && m_tokens.at(start).kind == Token::Kind::Text;
                    if (argument.literal)
                        argument.text = m_tokens.at(start).text;
                }
                arguments.append(argument);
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
            return Yield::anything();
        return functionYield(name, arguments);
    }

    static Yield functionYield(const QString &name, const QList<Argument> &arguments)
    {
        const qsizetype count = arguments.size();
        if (numberFunctions().contains(name))
            return number();
        if (truthFunctions().contains(name))
            return truthValue();
        if (name == QLatin1String("NA") && count == 0)
            return errorOnly();
        // The values a function chooses from: IF's two branches (FALSE without a second one),
        // IFERROR's and IFNA's value or fallback, IFS's values, SWITCH's results and its
        // default, CHOOSE's values. Each may also give an error.
        QList<qsizetype> chosen;
        Yield fallback = errorOnly();
        if (name == QLatin1String("IF") && (count == 2 || count == 3)) {
            chosen = {1, 2};
            if (count == 2) {
                chosen = {1};
                fallback = fallback | truthValue();
            }
        } else if ((name == QLatin1String("IFERROR") || name == QLatin1String("IFNA")) &&
                   count == 2) {
            chosen = {0, 1};
        } else if (name == QLatin1String("IFS") && count >= 2 && count % 2 == 0) {
            for (qsizetype i = 1; i < count; i += 2)
                chosen.append(i);
        } else if (name == QLatin1String("SWITCH") && count >= 3) {
            for (qsizetype i = 2; i < count; i += 2)
                chosen.append(i);
            if (count % 2 == 0)
                chosen.append(count - 1);
        } else if (name == QLatin1String("CHOOSE") && count >= 2) {
            for (qsizetype i = 1; i < count; ++i)
                chosen.append(i);
        }
        if (!chosen.isEmpty()) {
            Yield yield = fallback;
            for (const qsizetype i : std::as_const(chosen))
                yield = yield | arguments.at(i).yield;
            return yield;
        }
        // "@A1" is written as _xlfn.SINGLE(A1): the value as it is.
        if (name == QLatin1String("SINGLE") && count == 1)
            return arguments.at(0).yield;
        if ((name == QLatin1String("CONCATENATE") || name == QLatin1String("CONCAT")) &&
            count >= 1) {
            Yield yield = Yield::ofText(QString());
            for (const Argument &argument : arguments)
                yield = joinedText(yield, argument.yield);
            return yield;
        }
        if (passingFunctions().contains(name) && count == 1) {
            const Yield &from = arguments.at(0).yield;
            Yield yield = cutFrom(from);
            yield.piece = from.piece;
            yield.partNumber = from.partNumber;
            return yield;
        }
        // TEXT gives a text as it is, and a number as the format shows it: with a plain format,
        // digits, signs and date parts; with another, any text.
        if (name == QLatin1String("TEXT") && count == 2) {
            if (!arguments.at(1).literal ||
                !SpreadsheetFormula::isPlainFormat(arguments.at(1).text))
                return cutFrom(Yield::anything());
            const Yield &from = arguments.at(0).yield;
            Yield yield = cutFrom(from);
            yield.partNumber = from.partNumber;
            return yield;
        }
        // FIXED shows a number with decimals and separators.
        if (name == QLatin1String("FIXED"))
            return cutFrom(Yield::ofNumber());
        if (cuttingFunctions().contains(name) && count >= 1) {
            Yield from = Yield::ofNumber();
            for (const Argument &argument : arguments)
                from = from | argument.yield;
            return cutFrom(from);
        }
        return Yield::anything();
    }

    const QList<Token> &m_tokens;
    const SpreadsheetFormula::Context &m_context;
    qsizetype m_next = 0;
    int m_depth = 0;
    bool m_failed = false;
};

} // namespace

Yield SpreadsheetFormula::Yield::anything()
{
    return {true, true, true, true, true, true, true};
}

Yield SpreadsheetFormula::Yield::ofNumber()
{
    Yield yield;
    yield.number = true;
    yield.piece = true;
    return yield;
}

Yield SpreadsheetFormula::Yield::ofText(QStringView text)
{
    Yield yield;
    yield.text = true;
    // As the BOM reader takes a cell: without its invisible characters, trimmed, without one
    // pair of quotes around it, trimmed again.
    const QString seen = withoutInvisibleCharacters(text);
    yield.piece = std::all_of(seen.begin(), seen.end(), isPartNumberCharacter);
    yield.letterC = seen.contains(QLatin1Char('C'), Qt::CaseInsensitive);
    QStringView cell = QStringView(seen).trimmed();
    if (cell.size() >= 2 && cell.startsWith(QLatin1Char('"')) && cell.endsWith(QLatin1Char('"')))
        cell = cell.sliced(1, cell.size() - 2);
    yield.partNumber = yield.piece && yield.letterC && !componentIdOfText(cell).isEmpty();
    return yield;
}

Yield SpreadsheetFormula::Yield::ofCellWithoutC()
{
    Yield yield = anything();
    yield.partNumber = false;
    yield.letterC = false;
    return yield;
}

Yield SpreadsheetFormula::Yield::operator|(const Yield &other) const
{
    return {number || other.number,  truth || other.truth,           error || other.error,
            text || other.text,      partNumber || other.partNumber, piece || other.piece,
            letterC || other.letterC};
}

bool SpreadsheetFormula::Yield::operator==(const Yield &other) const
{
    return toBits() == other.toBits();
}

quint8 SpreadsheetFormula::Yield::toBits() const
{
    return quint8((number ? 1 : 0) | (truth ? 2 : 0) | (error ? 4 : 0) | (text ? 8 : 0) |
                  (partNumber ? 16 : 0) | (piece ? 32 : 0) | (letterC ? 64 : 0));
}

Yield SpreadsheetFormula::Yield::fromBits(quint8 bits)
{
    return {(bits & 1) != 0,  (bits & 2) != 0,  (bits & 4) != 0, (bits & 8) != 0,
            (bits & 16) != 0, (bits & 32) != 0, (bits & 64) != 0};
}

Yield SpreadsheetFormula::yield(QStringView formula, const Context &context)
{
    const QList<Token> tokens = tokenize(formula);
    if (tokens.isEmpty())
        return Yield::anything();
    return YieldReader(tokens, context).read();
}

bool SpreadsheetFormula::isConstantText(QStringView formula, QString *text)
{
    // A text, then "&" and a text as often as there are.
    const QList<Token> tokens = tokenize(formula);
    if (tokens.size() % 2 == 0)
        return false;
    QString joined;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens.at(i);
        const bool fits =
            i % 2 == 0 ? token.kind == Token::Kind::Text
                       : token.kind == Token::Kind::Operator && token.text == QLatin1String("&");
        if (!fits)
            return false;
        if (i % 2 == 0)
            joined += token.text;
    }
    *text = joined;
    return true;
}

bool SpreadsheetFormula::isPlainFormat(QStringView format)
{
    if (format.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ||
        format == QLatin1String("@"))
        return true;
    // A fourth section is the one for texts, whose characters are shown as they are.
    if (format.count(QLatin1Char(';')) > 2)
        return false;
    static const QString plain = QStringLiteral("0123456789#?.,%+-/: ;EeDdMmYyHhSs");
    // "mmm" and "ddd" (and longer) name months and days.
    static const QRegularExpression names(QStringLiteral("[Mm]{3}|[Dd]{3}"));
    return std::all_of(format.begin(), format.end(), [](QChar c) { return plain.contains(c); }) &&
           !names.match(format.toString()).hasMatch();
}

} // namespace Corvane
