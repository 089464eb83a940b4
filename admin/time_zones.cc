// The time zones the time page offers, by the names the unit stores in
// `time.zone`, in the order the page shows them: the factory default's
// "UTC", then the zones in the order of the unit's management MIB.
#include "admin/device_tools.h"

#include <string>
#include <vector>

namespace admin {

// Hands out one fixed list of time zone names, built on the first call and shared by every later
// one. Each entry is a single string, with no id or UTC offset beside it, so the spelling itself
// is the key: a stored name matches only if it equals an entry character for character. The caller
// gets a const reference and can walk or search the list without copying it, but cannot change it.
// Nothing here reads or writes the setting, and no set-up call has to come first.
const std::vector<std::string>& time_zones() {
    // A function-local static is built when control first passes here, and C++ makes other threads
    // that arrive meanwhile wait until it is complete. Keep the comma after each name: adjacent
    // string literals join, so without the one after "Aruba" two zones would merge into one wrong
    // name and still compile. The order cannot be had by sorting: "The Gambia" stands between
    // "Gabon" and "Georgia", as if its article were not there, and a sort would also move "UTC"
    // from the front. "Zone 10" comes before "Zone 2" because the numbers are ordered as text.
    static const std::vector<std::string> zones = {
        "UTC",
        "Afghanistan", "Albania", "Algeria", "American Samoa", "Andorra", "Angola", "Anguilla", "Antigua and Barbuda",
        "Argentina", "Armenia", "Aruba", "Australia (Lord Howe Island)",
        "Australia (New South Wales; Capitol Territory; Victoria)", "Australia (Northern Territory)",
        "Australia (Queensland)", "Australia (South Australia and Broken Hill)", "Australia (Tasmania)",
        "Australia (Western)", "Austria", "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus",
        "Belgium", "Belize", "Benin", "Bermuda", "Bhutan", "Bolivia", "Bonaire", "Bosnia Herzegovina", "Botswana",
        "Brazil (East; Including All Coast and Brasilia)", "Brazil (Fernando de Noronha)", "Brazil (Trinity of Acre)",
        "Brazil (West)", "British Virgin Islands", "Brunei", "Bulgaria", "Burkina Faso", "Burma", "Burundi", "Cambodia",
        "Cameroon", "Canada (Atlantic)", "Canada (Central)", "Canada (Eastern)", "Canada (Mountain)",
        "Canada (Newfoundland)", "Canada (Pacific and Yukon)", "Canada (Saskatchewan)", "Cape Verde", "Cayman Islands",
        "Central African Republic", "Chad", "Chile", "Chile (Easter Island)", "China", "Christmas Islands",
        "Cocos (Keeling) Islands", "Colombia", "Congo", "Cook Islands", "Costa Rica", "Cote d'Ivoire", "Croatia", "Cuba",
        "Curacao", "Cyprus", "Czech Republic", "Denmark", "Djibouti", "Dominica", "The Dominican Republic", "Ecuador",
        "Ecuador (Galapagos Islands)", "Egypt", "El Salvador", "Equatorial Guinea", "Eritrea", "Estonia", "Ethiopia",
        "Faroe Islands", "Fiji", "Finland", "France", "French Guiana", "French Polynesia", "Gabon", "The Gambia",
        "Georgia", "Germany", "Ghana", "Gibraltar", "Greece", "Greenland (Scorsbysund)", "Greenland (Thule)", "Grenada",
        "Guadeloupe", "Guam", "Guatemala", "Guinea Bissau", "Guyana", "Haiti", "Hawaii", "Honduras", "Hong Kong",
        "Hungary", "Iceland", "India", "Indonesia (Central)", "Indonesia (East)", "Indonesia (West)", "Iran", "Iraq",
        "Ireland", "Israel", "Italy", "Jamaica", "Japan", "Johnston Islands", "Jordan", "Juan Fernandez Islands",
        "Kazakhstan", "Kenya", "Kiribati", "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon", "Leeward Islands",
        "Lesotho", "Liberia", "Libya", "Liechtenstein", "Lithuania", "Luxembourg", "Macao", "Macedonia", "Madagascar",
        "Malawi", "Malaysia", "Maldives", "Mali", "Malta", "Mariana Islands", "Martinique", "Mauritania", "Mauritius",
        "Mayotte", "Mexico", "Mexico (Baja California Norte)", "Mexico (Baja California Sur)", "Midway Islands",
        "Moldova", "Monaco", "Mongolia", "Montenegro", "Montserrat", "Morocco", "Mozambique", "Namibia", "Nauru", "Nepal",
        "The Netherlands Antilles", "The Netherlands", "New Caledonia", "New Hebrides", "New Zealand",
        "New Zealand (Chatham Island)", "Nicaragua", "Niger", "Nigeria", "Niue Islands", "Norfolk Island", "North Korea",
        "Norway", "Oman", "Pakistan", "Palau", "Panama", "Papua New Guinea", "Paraguay", "Peru", "Philippines",
        "Pitcairn Island", "Poland", "Portugal (Azores)", "Portugal (Madeira)", "Puerto Rico", "Qatar", "Reunion",
        "Romania", "Russia (Moscow)", "Russian Fed. Zone 1 (Kaliningrad)", "Russian Fed. Zone 10 (Magadan)",
        "Russian Fed. Zone 11 (Petropavlovsk-Kamchatsky)", "Russian Fed. Zone 2 (St. Petersburg)",
        "Russian Fed. Zone 3 (Izhevsk)", "Russian Fed. Zone 4 (Ekaterinburg)", "Russian Fed. Zone 5 (Novosibirsk)",
        "Russian Fed. Zone 6 (Krasnojarsk)", "Russian Fed. Zone 7 (Irkutsk)", "Russian Fed. Zone 8 (Yakatsk)",
        "Russian Fed. Zone 9 (Vladivostok)", "Rwanda", "Saint Pierre & Miquelon", "San Marino", "Sao Tome and Principe",
        "Saudi Arabia", "Senegal", "Serbia", "The Seychelles", "Sierra Leone", "Singapore", "Slovakia", "Slovenia",
        "Solomon Islands", "Somalia", "South Africa", "South Georgia", "South Korea", "Spain", "Spain (Canary Islands)",
        "Sri Lanka", "St. Helena", "St. Kitts-Nevis", "St. Lucia", "St. Vincent and the Grenadines", "Sudan", "Suriname",
        "Swaziland", "Sweden", "Switzerland", "Syria", "Tahiti", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Togo",
        "Tonga", "Trinidad and Tobago", "Tunisia", "Turkey", "Turkmenistan", "Turks & Caicos Islands", "Tuvalu", "Uganda",
        "Ukraine", "Ukraine (Simferopol)", "United Arab Emirates", "United Kingdom", "Uruguay", "US Virgin Islands",
        "USA (Alaska)", "USA (Aleutian Islands)", "USA (Arizona)", "USA (Central)", "USA (Eastern)", "USA (Indiana)",
        "USA (Mountain)", "USA (Pacific)", "Uzbekistan", "Vanuatu", "Vatican City", "Venezuela", "Vietnam",
        "Wake Islands", "Wallis & Futana Islands", "Western Samoa", "Windward Islands", "Yemen", "Zaire (Kasai)",
        "Zaire (Kinshasa)", "Zambia", "Zimbabwe",
    };
    // The reference stays valid after the call, until static objects are destroyed at program
    // exit. The names are plain text: "Saint Pierre & Miquelon" has a bare ampersand and "Cote
    // d'Ivoire" an apostrophe, so code that puts them into HTML has to escape them. Some contain
    // semicolons, as "Brazil (East; Including All Coast and Brasilia)" does, which rules that
    // character out as a separator for a joined list.
    return zones;
}

}  // namespace admin
