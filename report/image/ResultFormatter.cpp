/*
 * Formats one report record by reading its three stored values and branching on the test type.
 * Small helpers build the heading and result lines with printf formats. Through Shown, each helper
 * also tells an optional sink the labels, numbers and curve it prints, in print order. A value at
 * or above 999998.999 is absent and gets no line. A time above 200000 is a count offset by 200000.
 */
#include "report/image/ResultFormatter.h"

#include "report/image/PrintfFormat.h"
#include "report/image/SaturatingCast.h"
#include "report/image/TestCatalogue.h"

namespace varne {

namespace {

// Every comparison widens the stored single-precision value to double and compares it with
// these double constants.
constexpr double kAbsentValue = 999998.999;
// Example: stored 200012.5 gives the count 12.5, printed as "12.50C".
constexpr double kCountBase = 200000.0;
// A count above this prints with one decimal instead of two, so 150000 prints as "150000.0C".
constexpr double kOneDecimalCount = 99999.985;
// A value from this bound up to 200000, inclusive, is neither a count nor a printable time, so
// timeLine gives no line for it.
constexpr double kLongestTime = 9999.9985;
// Only the printed third Pick Up line is clamped; the sink has already been given the unclamped
// value.
constexpr double kPickUpClamp = 9999.999;
// Adding 0.5 before truncation rounds a positive value to the nearest integer: 4.6 becomes 5.1,
// which truncates to 5.
constexpr double kRounding = 0.5;
constexpr double kPositivePolarity = 999.0;
constexpr double kFrequencyMarker = 650000.0;
constexpr double kHarmonicLimit = 99.99;

using namespace testcode;

// Tells the sink, when there is one, what the lines show.
class Shown {
public:
    // A null sink, from the FormatRecord overload without values, turns every call into a no-op,
    // so helpers never test for it.
    explicit Shown(ResultValueSink* sink) : sink_(sink) {}

    void names(std::string_view kind, std::string_view subkind) const {
        if (sink_ != nullptr) {
            sink_->names(kind, subkind);
        }
    }
    void value(std::string_view label, double number, std::string_view unit) const {
        if (sink_ != nullptr) {
            sink_->value(label, number, unit);
        }
    }
    void curve(const ExcitationCurve& points) const {
        if (sink_ != nullptr) {
            sink_->curve(points);
        }
    }

private:
    ResultValueSink* sink_;
};

// Example: a stored 999999.0 widens to at least 999998.999 and gets no line.
bool isShown(float value) {
    return static_cast<double>(value) < kAbsentValue;
}

int roundedInt(float value) {
    return truncateToInt(static_cast<double>(value) + kRounding);
}

enum class LineEnd { None, Newline };

// The count steps of the time line: a value above 200000 is a count plus 200000.
std::string countLine(const char* label, double value, LineEnd end, const Shown& shown) {
    // The sink is told the count without its 200000 base, before any decimal rounding.
    const double count = value - kCountBase;
    shown.value(label, count, "C");
    const bool newline = end == LineEnd::Newline;
    if (count > kOneDecimalCount) {
        return newline ? formatPrintf("%s %.1fC\n", label, count)
                       : formatPrintf("%s %.1fC", label, count);
    }
    return newline ? formatPrintf("%s %.2fC\n", label, count)
                   : formatPrintf("%s %.2fC", label, count);
}

// A time value under a label: a count, seconds below 9999.9985, or no line at all.
std::string timeLine(const char* label, float stored, LineEnd end, const Shown& shown) {
    // The checks run in order: absent first, then count, then seconds. The label's trailing space
    // plus the format's own space leave two blanks, as in "Trip Time:  0.250s".
    const double value = stored;
    if (value >= kAbsentValue) {
        return {};
    }
    if (value > kCountBase) {
        return countLine(label, value, end, shown);
    }
    if (value < kLongestTime) {
        shown.value(label, value, "s");
        return end == LineEnd::Newline ? formatPrintf("%s %.3fs\n", label, value)
                                       : formatPrintf("%s %.3fs", label, value);
    }
    return {};
}

// Option 3 switches the three labels to boundaries and an angle. The third line has no trailing
// newline, so when v3 is absent the text ends with the newline of the second line.
std::string pickUp(std::uint8_t subType, std::uint8_t option, float v1, float v2, float v3,
                   const Shown& shown) {
    std::string unit1;
    std::string unit2;
    std::string unit3;
    CResultFormatter::PickUnits(PickUp, subType, option, unit1, unit2, unit3);
    const bool boundaries = option == 3;
    const char* label1 = boundaries ? "Boundary1: " : "Pick up: ";
    const char* label2 = boundaries ? "Boundary2: " : "Drop off: ";
    const char* label3 = boundaries ? "MS Angle: " : "Ratio: ";

    std::string result;
    if (isShown(v1)) {
        shown.value(label1, static_cast<double>(v1), unit1);
        appendPrintf(result, "%s %.3f%s\n", label1, static_cast<double>(v1), unit1.c_str());
    }
    if (isShown(v2)) {
        shown.value(label2, static_cast<double>(v2), unit2);
        appendPrintf(result, "%s %.3f%s\n", label2, static_cast<double>(v2), unit2.c_str());
    }
    if (isShown(v3)) {
        shown.value(label3, static_cast<double>(v3), unit3);
        if (static_cast<double>(v3) > kPickUpClamp) {
            v3 = static_cast<float>(kPickUpClamp);
        }
        appendPrintf(result, "%s %.3f%s", label3, static_cast<double>(v3), unit3.c_str());
    }
    return result;
}

void appendPoint(std::string& out, const CurvePoint& point) {
    appendPrintf(out, "%.3fA/%.3fV   ", static_cast<double>(point.current),
                 static_cast<double>(point.voltage));
}

// Without a point count, six points always print as three lines of two. With a count, more than
// six prints the first six that way and then the rest from point 6. Example: a count of 9 adds
// points 6 and 7 on one line and point 8 alone, with no final newline. A count of six or fewer
// prints each point with three trailing blanks.
std::string excitationCurve(const ExcitationCurve& curve) {
    const auto& p = curve.points;
    const auto six = [&p](const char* format) {
        return formatPrintf(format, static_cast<double>(p[0].current),
                            static_cast<double>(p[0].voltage), static_cast<double>(p[1].current),
                            static_cast<double>(p[1].voltage), static_cast<double>(p[2].current),
                            static_cast<double>(p[2].voltage), static_cast<double>(p[3].current),
                            static_cast<double>(p[3].voltage), static_cast<double>(p[4].current),
                            static_cast<double>(p[4].voltage), static_cast<double>(p[5].current),
                            static_cast<double>(p[5].voltage));
    };
    if (!curve.fromPointCount) {
        return six("%.3fA/%.3fV   %.3fA/%.3fV\n%.3fA/%.3fV   %.3fA/%.3fV\n"
                   "%.3fA/%.3fV   %.3fA/%.3fV");
    }
    std::string text;
    std::size_t first = 0;
    if (curve.count > 6) {
        text = six("%.3fA/%.3fV   %.3fA/%.3fV\n%.3fA/%.3fV   %.3fA/%.3fV\n"
                   "%.3fA/%.3fV   %.3fA/%.3fV\n");
        first = 6;
    }
    // Two points to a line; the pairing counts from the first point printed here.
    for (std::size_t j = 0; first + j < curve.count; ++j) {
        appendPoint(text, p[first + j]);
        if (j % 2 == 1) {
            text += "\n";
        }
    }
    return text;
}

// The curve argument is read only for the excitation subtype. Polarity tells the sink nothing,
// because its line shows no number.
std::string ctTest(std::uint8_t subType, const ExcitationCurve& curve, float v1, float v2,
                   const Shown& shown) {
    switch (subType) {
    case CtRatio:
        // One line shows both numbers of the ratio; each is told under a name of its own.
        shown.value("Ratio primary: ", static_cast<double>(v1), "");
        shown.value("Ratio secondary: ", static_cast<double>(v2), "");
        // Example: 1999.6 and 4.7 round to 2000 and 5, and the padding gives "Ratio:  2000/ 5".
        return formatPrintf("Ratio: %5d/%2d", roundedInt(v1), roundedInt(v2));
    case CtPolarity:
        return static_cast<double>(v1) > kPositivePolarity ? "Positive Polarity"
                                                           : "Negative Polarity";
    case CtWindingResistance:
        shown.value("Resistance: ", static_cast<double>(v1), "mohm");
        shown.value("75deg: ", static_cast<double>(v2), "mohm");
        return formatPrintf("Resistance: %dmohm\n75deg: %dmohm", roundedInt(v1), roundedInt(v2));
    case CtExcitationCurve:
        shown.curve(curve);
        return excitationCurve(curve);
    default:
        return {};
    }
}

std::string advanced(std::uint8_t subType, std::uint8_t option, float v1, float v2, float v3,
                     const Shown& shown) {
    std::string result;
    switch (subType) {
    case 0: // Differential
        if (isShown(v1)) {
            shown.value("Trip I1: ", static_cast<double>(v1), "A");
            appendPrintf(result, "%s %.2fA\n", "Trip I1: ", static_cast<double>(v1));
        }
        if (isShown(v2)) {
            shown.value("     I2: ", static_cast<double>(v2), "A");
            appendPrintf(result, "%s %.2fA\n", "     I2: ", static_cast<double>(v2));
        }
        return result + timeLine("Time: ", v3, LineEnd::None, shown);
    case 1: { // Df/Dt: no absent test, a frequency marker instead
        // Df/Dt has no absent test, so a stored 999999 is caught by the frequency marker and
        // prints the message instead.
        const double value = v1;
        if (value >= kFrequencyMarker) {
            return "Operating Frequency>Operate Frequency";
        }
        if (value > kCountBase) {
            return countLine("Time: ", value, LineEnd::None, shown);
        }
        if (value < kLongestTime) {
            shown.value("Time: ", value, "s");
            return formatPrintf("Time: %.3fs", value);
        }
        return {};
    }
    case 2: // Synchronizing
        if (isShown(v1)) {
            shown.value("Trip U1: ", static_cast<double>(v1), "V");
            appendPrintf(result, "%s %.2fV\n", "Trip U1: ", static_cast<double>(v1));
        }
        if (isShown(v2)) {
            shown.value("     U2: ", static_cast<double>(v2), "V");
            appendPrintf(result, "%s %.2fV\n", "     U2: ", static_cast<double>(v2));
        }
        if (isShown(v3)) {
            // The sink gets the unit as the same two GB2312 bytes that are printed, not as UTF-8.
            shown.value("Delta Angl: ", static_cast<double>(v3), "\xA1\xE3");
            // The degree sign in GB2312, as the tester's software has always written it.
            appendPrintf(result, "%s %.1f\xA1\xE3", "Delta Angl: ", static_cast<double>(v3));
        }
        return result;
    case 3: // Harmonic
        // Above the limit the line shows no number, so the sink is told nothing.
        if (static_cast<double>(v1) > kHarmonicLimit) {
            return "Harmonic coefficients:>99.99%";
        }
        shown.value("Harmonic coefficients:", static_cast<double>(v1), "%");
        return formatPrintf("Harmonic coefficients:%.3f%%", static_cast<double>(v1));
    case 4: // Recloseing
        // Every reclosing line ends in a newline; the AccTrip line appears only with option 1.
        result = timeLine("Time: ", v1, LineEnd::Newline, shown);
        result += timeLine("Pulse: ", v2, LineEnd::Newline, shown);
        if (option == 1) {
            result += timeLine("AccTrip: ", v3, LineEnd::Newline, shown);
        }
        return result;
    case 5: // Motor overload
        return timeLine("Time: ", v1, LineEnd::None, shown);
    default:
        return {};
    }
}

// An unknown channel code gives an empty unit, so its lines print the number with no unit.
std::string autoTest(std::uint8_t subType, int channel, float v1, float v3, const Shown& shown) {
    const std::string unit(autoTestChannelUnit(channel));
    switch (subType) {
    case 2: { // Linear Ramp: the pick-up line has no absent test
        shown.value("Pick up: ", static_cast<double>(v1), unit);
        std::string result =
            formatPrintf("%s %.3f%s\n", "Pick up: ", static_cast<double>(v1), unit.c_str());
        if (isShown(v3)) {
            // The drop-off value is the ratio times the pick-up value; for example, v1 2.0 and v3
            // 0.95 print "Drop off:  1.900".
            const double dropOff = static_cast<double>(v3) * static_cast<double>(v1);
            shown.value("Drop off: ", dropOff, unit);
            shown.value("Ratio: ", static_cast<double>(v3), "");
            appendPrintf(result, "%s %.3f%s\n", "Drop off: ", dropOff, unit.c_str());
            appendPrintf(result, "%s %.3f%s", "Ratio: ", static_cast<double>(v3), "");
        }
        return result;
    }
    case 3: // Pulse Ramp
        shown.value("Pick up: ", static_cast<double>(v1), unit);
        return formatPrintf("%s %.3f%s", "Pick up: ", static_cast<double>(v1), unit.c_str());
    default:
        return {};
    }
}

// The heading is the test-type name and the subtype name on two lines. The sink hears these names
// before any value, and testType must index TestTypeNames.
std::string headingOf(std::uint8_t testType, std::span<const std::string_view> subTypes,
                      std::uint8_t subType, const Shown& shown) {
    const std::string subkind = catalogueName(subTypes, subType);
    shown.names(TestTypeNames[testType], subkind);
    return std::string(TestTypeNames[testType]) + "\n" + subkind;
}

} // namespace

void CResultFormatter::FormatRecord(std::uint8_t testType, std::uint8_t subType,
                                    std::uint8_t option, std::size_t entryIndex,
                                    std::string& heading, std::string& result) const {
    format(testType, subType, option, entryIndex, heading, result, nullptr);
}

void CResultFormatter::FormatRecord(std::uint8_t testType, std::uint8_t subType,
                                    std::uint8_t option, std::size_t entryIndex,
                                    std::string& heading, std::string& result,
                                    ResultValueSink& values) const {
    format(testType, subType, option, entryIndex, heading, result, &values);
}

// The result is cleared first, so any branch that sets nothing leaves it empty. All three values
// are read even when the test type uses fewer of them.
void CResultFormatter::format(std::uint8_t testType, std::uint8_t subType, std::uint8_t option,
                              std::size_t entryIndex, std::string& heading, std::string& result,
                              ResultValueSink* values) const {
    const Shown shown(values);
    result.clear();
    const float v1 = image_.value(entryIndex, 1);
    const float v2 = image_.value(entryIndex, 2);
    const float v3 = image_.value(entryIndex, 3);

    switch (testType) {
    case PickUp:
        heading = headingOf(testType, PickUpChannelNames, subType, shown);
        result = pickUp(subType, option, v1, v2, v3, shown);
        break;
    case TripTime:
        heading = headingOf(testType, TripTimeChannelNames, subType, shown);
        result = timeLine("Trip Time: ", v1, LineEnd::None, shown);
        break;
    case Timer:
        heading = headingOf(testType, TimerModeNames, subType, shown);
        if (subType < TimerModeNames.size()) {
            result = timeLine("Time: ", v1, LineEnd::None, shown);
        }
        break;
    case CtTest:
        heading = headingOf(testType, CtTestNames, subType, shown);
        // Reading the curve points is skipped for the other CT subtypes, which get an empty curve
        // instead.
        result = ctTest(subType,
                        IsExcitationCurve(testType, subType)
                            ? image_.curvePoints(entryIndex, handshakeValue_)
                            : ExcitationCurve{},
                        v1, v2, shown);
        break;
    case Advanced:
        heading = headingOf(testType, AdvancedTestNames, subType, shown);
        result = advanced(subType, option, v1, v2, v3, shown);
        break;
    case AutoTest: {
        // The channel code is stored as a float in v2. For example, 17.0 truncates to 17, which
        // names " AC-U1" with unit V and adds a third heading line.
        const int channel = truncateToInt(static_cast<double>(v2));
        heading = headingOf(testType, AutoTestRampNames, subType, shown) + "\n" +
                  autoTestChannelName(channel);
        result = autoTest(subType, channel, v1, v3, shown);
        break;
    }
    case TripPulse:
        heading = headingOf(testType, TripPulseChannelNames, subType, shown);
        result = timeLine("Trip Time: ", v1, LineEnd::Newline, shown);
        result += timeLine("Pulse: ", v2, LineEnd::Newline, shown);
        break;
    default:
        heading = "Unknown Test";
        shown.names(heading, catalogueName({}, subType));
        break;
    }
}

// All three units are cleared first. unit3 is set only for AC-Test option 3, so other ratio lines
// carry no unit. Unmatched options, such as subtype 3 with option 2, leave every unit empty.
void CResultFormatter::PickUnits(std::uint8_t testType, std::uint8_t subType, std::uint8_t option,
                                 std::string& unit1, std::string& unit2, std::string& unit3) {
    unit1.clear();
    unit2.clear();
    unit3.clear();
    if (testType != PickUp) {
        return;
    }
    const char* unit = "";
    switch (subType) {
    case 0:
        unit = "A";
        break;
    case 1: // AC-Test: the option is the quantity tested
        switch (option) {
        case 0:
            unit = "V";
            break;
        case 1:
            unit = "A";
            break;
        case 2:
            unit = "Hz";
            break;
        case 3:
            unit = "deg";
            unit3 = "deg";
            break;
        default:
            break;
        }
        break;
    case 2:
    case 4:
        unit = "V";
        break;
    case 3:
        unit = option == 0 ? "V" : option == 1 ? "A" : "";
        break;
    case 5:
        unit = option == 2 ? "Hz" : "mA";
        break;
    case 6:
        unit = "mA";
        break;
    default:
        break;
    }
    unit1 = unit;
    unit2 = unit;
}

} // namespace varne
