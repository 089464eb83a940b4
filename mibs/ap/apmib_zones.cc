// The two conversion tables of apmib's scalars: the countries the unit
// supports (ISO 3166-1 numeric and alpha-2 codes) and the time zones by
// row number, whose order is part of the MIB.
#include <algorithm>
#include <cctype>

#include "mibs/ap/apmib.h"

namespace apmib {
namespace {

// One row of the country table, read in both directions by the two lookups below.
struct Country {
    // Written without leading zeros, because C++ reads a leading zero as octal: 036 would be 30
    // and not Australia's 36.
    int number;
    // Must be two uppercase letters. The lookup raises only the caller's letters, so a lowercase
    // row could never match, and it reads exactly the first two characters.
    const char* code;
};

// Both lookups scan from the top and stop at the first match, so numbers and codes must each be
// unique, while the order of rows has no effect on results. A new row also needs an entry in the
// shipped regulatory file, and the tests that expect 101 countries must change with it.
const Country countries[] = {
    {784, "AE"}, {8, "AL"},   {51, "AM"},  {32, "AR"},  {40, "AT"},  {36, "AU"},  {31, "AZ"},  {56, "BE"},
    {100, "BG"}, {48, "BH"},  {96, "BN"},  {68, "BO"},  {76, "BR"},  {112, "BY"}, {84, "BZ"},  {124, "CA"},
    {756, "CH"}, {152, "CL"}, {156, "CN"}, {170, "CO"}, {188, "CR"}, {196, "CY"}, {203, "CZ"}, {276, "DE"},
    {208, "DK"}, {214, "DO"}, {12, "DZ"},  {218, "EC"}, {233, "EE"}, {818, "EG"}, {724, "ES"}, {246, "FI"},
    {250, "FR"}, {826, "GB"}, {268, "GE"}, {300, "GR"}, {320, "GT"}, {344, "HK"}, {340, "HN"}, {191, "HR"},
    {348, "HU"}, {360, "ID"}, {372, "IE"}, {376, "IL"}, {356, "IN"}, {364, "IR"}, {352, "IS"}, {380, "IT"},
    {400, "JO"}, {392, "JP"}, {408, "KP"}, {410, "KR"}, {414, "KW"}, {398, "KZ"}, {422, "LB"}, {438, "LI"},
    {440, "LT"}, {442, "LU"}, {428, "LV"}, {504, "MA"}, {492, "MC"}, {807, "MK"}, {446, "MO"}, {470, "MT"},
    {484, "MX"}, {458, "MY"}, {528, "NL"}, {578, "NO"}, {554, "NZ"}, {512, "OM"}, {591, "PA"}, {604, "PE"},
    {608, "PH"}, {586, "PK"}, {616, "PL"}, {630, "PR"}, {620, "PT"}, {634, "QA"}, {642, "RO"}, {643, "RU"},
    {682, "SA"}, {752, "SE"}, {702, "SG"}, {705, "SI"}, {703, "SK"}, {222, "SV"}, {760, "SY"}, {764, "TH"},
    {788, "TN"}, {792, "TR"}, {780, "TT"}, {158, "TW"}, {804, "UA"}, {840, "US"}, {858, "UY"}, {860, "UZ"},
    {862, "VE"}, {704, "VN"}, {887, "YE"}, {710, "ZA"}, {716, "ZW"},
};

// The names as the model keeps them in time.zone.
const char* const zones[kZones] = {
    "Afghanistan", "Albania",
    "Algeria", "American Samoa",
    "Andorra", "Angola",
    "Anguilla", "Antigua and Barbuda",
    "Argentina", "Armenia",
    "Aruba", "Australia (Lord Howe Island)",
    "Australia (New South Wales; Capitol Territory; Victoria)", "Australia (Northern Territory)",
    "Australia (Queensland)", "Australia (South Australia and Broken Hill)",
    "Australia (Tasmania)", "Australia (Western)",
    "Austria", "Azerbaijan",
    "Bahamas", "Bahrain",
    "Bangladesh", "Barbados",
    "Belarus", "Belgium",
    "Belize", "Benin",
    "Bermuda", "Bhutan",
    "Bolivia", "Bonaire",
    "Bosnia Herzegovina", "Botswana",
    "Brazil (East; Including All Coast and Brasilia)", "Brazil (Fernando de Noronha)",
    "Brazil (Trinity of Acre)", "Brazil (West)",
    "British Virgin Islands", "Brunei",
    "Bulgaria", "Burkina Faso",
    "Burma", "Burundi",
    "Cambodia", "Cameroon",
    "Canada (Atlantic)", "Canada (Central)",
    "Canada (Eastern)", "Canada (Mountain)",
    "Canada (Newfoundland)", "Canada (Pacific and Yukon)",
    "Canada (Saskatchewan)", "Cape Verde",
    "Cayman Islands", "Central African Republic",
    "Chad", "Chile",
    "Chile (Easter Island)", "China",
    "Christmas Islands", "Cocos (Keeling) Islands",
    "Colombia", "Congo",
    "Cook Islands", "Costa Rica",
    "Cote d'Ivoire", "Croatia",
    "Cuba", "Curacao",
    "Cyprus", "Czech Republic",
    "Denmark", "Djibouti",
    "Dominica", "The Dominican Republic",
    "Ecuador", "Ecuador (Galapagos Islands)",
    "Egypt", "El Salvador",
    "Equatorial Guinea", "Eritrea",
    "Estonia", "Ethiopia",
    "Faroe Islands", "Fiji",
    "Finland", "France",
    "French Guiana", "French Polynesia",
    "Gabon", "The Gambia",
    "Georgia", "Germany",
    "Ghana", "Gibraltar",
    "Greece", "Greenland (Scorsbysund)",
    "Greenland (Thule)", "Grenada",
    "Guadeloupe", "Guam",
    "Guatemala", "Guinea Bissau",
    "Guyana", "Haiti",
    "Hawaii", "Honduras",
    "Hong Kong", "Hungary",
    "Iceland", "India",
    "Indonesia (Central)", "Indonesia (East)",
    "Indonesia (West)", "Iran",
    "Iraq", "Ireland",
    "Israel", "Italy",
    "Jamaica", "Japan",
    "Johnston Islands", "Jordan",
    "Juan Fernandez Islands", "Kazakhstan",
    "Kenya", "Kiribati",
    "Kuwait", "Kyrgyzstan",
    "Laos", "Latvia",
    "Lebanon", "Leeward Islands",
    "Lesotho", "Liberia",
    "Libya", "Liechtenstein",
    "Lithuania", "Luxembourg",
    "Macao", "Macedonia",
    "Madagascar", "Malawi",
    "Malaysia", "Maldives",
    "Mali", "Malta",
    "Mariana Islands", "Martinique",
    "Mauritania", "Mauritius",
    "Mayotte", "Mexico",
    "Mexico (Baja California Norte)", "Mexico (Baja California Sur)",
    "Midway Islands", "Moldova",
    "Monaco", "Mongolia",
    "Montenegro", "Montserrat",
    "Morocco", "Mozambique",
    "Namibia", "Nauru",
    "Nepal", "The Netherlands Antilles",
    "The Netherlands", "New Caledonia",
    "New Hebrides", "New Zealand",
    "New Zealand (Chatham Island)", "Nicaragua",
    "Niger", "Nigeria",
    "Niue Islands", "Norfolk Island",
    "North Korea", "Norway",
    "Oman", "Pakistan",
    "Palau", "Panama",
    "Papua New Guinea", "Paraguay",
    "Peru", "Philippines",
    "Pitcairn Island", "Poland",
    "Portugal (Azores)", "Portugal (Madeira)",
    "Puerto Rico", "Qatar",
    "Reunion", "Romania",
    "Russia (Moscow)", "Russian Fed. Zone 1 (Kaliningrad)",
    "Russian Fed. Zone 10 (Magadan)", "Russian Fed. Zone 11 (Petropavlovsk-Kamchatsky)",
    "Russian Fed. Zone 2 (St. Petersburg)", "Russian Fed. Zone 3 (Izhevsk)",
    "Russian Fed. Zone 4 (Ekaterinburg)", "Russian Fed. Zone 5 (Novosibirsk)",
    "Russian Fed. Zone 6 (Krasnojarsk)", "Russian Fed. Zone 7 (Irkutsk)",
    "Russian Fed. Zone 8 (Yakatsk)", "Russian Fed. Zone 9 (Vladivostok)",
    "Rwanda", "Saint Pierre & Miquelon",
    "San Marino", "Sao Tome and Principe",
    "Saudi Arabia", "Senegal",
    "Serbia", "The Seychelles",
    "Sierra Leone", "Singapore",
    "Slovakia", "Slovenia",
    "Solomon Islands", "Somalia",
    "South Africa", "South Georgia",
    "South Korea", "Spain",
    "Spain (Canary Islands)", "Sri Lanka",
    "St. Helena", "St. Kitts-Nevis",
    "St. Lucia", "St. Vincent and the Grenadines",
    "Sudan", "Suriname",
    "Swaziland", "Sweden",
    "Switzerland", "Syria",
    "Tahiti", "Taiwan",
    "Tajikistan", "Tanzania",
    "Thailand", "Togo",
    "Tonga", "Trinidad and Tobago",
    "Tunisia", "Turkey",
    "Turkmenistan", "Turks & Caicos Islands",
    "Tuvalu", "Uganda",
    "Ukraine", "Ukraine (Simferopol)",
    "United Arab Emirates", "United Kingdom",
    "Uruguay", "US Virgin Islands",
    "USA (Alaska)", "USA (Aleutian Islands)",
    "USA (Arizona)", "USA (Central)",
    "USA (Eastern)", "USA (Indiana)",
    "USA (Mountain)", "USA (Pacific)",
    "Uzbekistan", "Vanuatu",
    "Vatican City", "Venezuela",
    "Vietnam", "Wake Islands",
    "Wallis & Futana Islands", "Western Samoa",
    "Windward Islands", "Yemen",
    "Zaire (Kasai)", "Zaire (Kinshasa)",
    "Zambia", "Zimbabwe",
};

}  // namespace

// Compares letter by letter after raising the argument to uppercase, so "uS" becomes 'U' and 'S'
// and yields 840. The scan is linear, which is cheap for a table of this size.
std::optional<int> country_number(std::string_view code) {
    // This check has to come before the indexing below, since an empty or one-letter view has no
    // second character to read. It also keeps "USA" from matching on its first two letters.
    if (code.size() != 2) return std::nullopt;
    for (const Country& c : countries) {
        // The cast matters for bytes above 127: where char is signed they would be negative, and
        // passing such a value to toupper is undefined.
        if (std::toupper(static_cast<unsigned char>(code[0])) == c.code[0] &&
            std::toupper(static_cast<unsigned char>(code[1])) == c.code[1])
            return c.number;
    }
    // A well-formed code without a row, such as "XX", ends here. The empty result keeps "not
    // supported" apart from any number.
    return std::nullopt;
}

// The parameter is 64 bits wide so that a large value is compared whole. Narrowed to 32 bits,
// 4294968136 would turn into 840 and pass for "US". Zero, negative and unassigned numbers need no
// range check, because they simply match no row.
std::optional<std::string> country_code(int64_t number) {
    for (const Country& c : countries) {
        // The result is the table's uppercase spelling, so a code entered as "us" and converted to
        // 840 comes back as "US".
        if (c.number == number) return std::string(c.code);
    }
    return std::nullopt;
}

// The inverse of zone_name. The loop relies on the table having a name in all kZones rows: with
// too few initializers the remaining pointers would be null, and comparing against a null pointer
// is undefined.
std::optional<int> zone_index(std::string_view name) {
    for (int i = 0; i < kZones; ++i) {
        // Length and every byte must agree, so a row that merely begins with the name is passed
        // over. "The Netherlands" skips row 167, "The Netherlands Antilles", and returns 168. Row
        // 0 is a valid answer, so callers must test whether the optional holds a value, not
        // whether the number is nonzero.
        if (name == zones[i]) return i;
    }
    // Unknown names, the empty string and names in another case all end here, with no fallback
    // zone.
    return std::nullopt;
}

// The index is the row's position, so inserting or reordering names changes what an index already
// in use means. New names can only go at the end without disturbing the others, and kZones has to
// grow with them.
std::optional<std::string> zone_name(int64_t index) {
    // Both bounds are tested on the full 64-bit value before it is used as a subscript. With 280
    // rows, 279 gives "Zimbabwe", while 280 and -1 give no value.
    if (index < 0 || index >= kZones) return std::nullopt;
    // Returns a string of its own, so the caller does not hold a pointer into the table.
    return std::string(zones[index]);
}

}  // namespace apmib
