// Names behind the indices a GTM file stores: grids and datums of the grid and datum
// block, icons of waypoints and route points. Rows stay in the order of the indices;
// a few icon names occur twice, at two indices, and both rows stay.
#include "formats/gtm/GTMTables.h"

#include <iterator>
#include <vector>

#include "core/SymbolTables.h"
#include "platform/CodePage.h"

namespace {

// Turns the grid, datum and icon numbers of a GTM file into text by using each number directly as
// a position in one of three constant tables. The grid and datum lookups hand out the table's own
// literal, or null for a number past the end. The icon lookup works from a converted copy of its
// table, built on the first call, and answers a number past the end with an extra last entry, so
// it has no null case. That copy is the only state made at run time and does not change once
// built, so the lookups may be called in any order.
constexpr const char* kGridNames[] = {
    "UTM",  // 0
    "User Grid",  // 1
    "New Zealand Grid",  // 2
    "Swiss Grid",  // 3
    "Swedish Grid",  // 4
    "British National Grid",  // 5
    "Irish National Grid",  // 6
    "German Grid",  // 7
    "Finnish National Grid",  // 8
    "RTM",  // 9
    "LTM",  // 10
    "Grid of Colombia",  // 11
    "British Uniform Grid",  // 12
    "Taiwan 67 Grid",  // 13
};
// The array takes its size from its rows, while the bounds check in GTMGridName uses the count
// from the header; this ties the two together at compile time. With fewer rows than the count, the
// check would let an index read past the array; with more, the last rows could not be reached.
// Only the number of rows is compared: two swapped rows still compile and give wrong names. Row 13
// must stay the Taiwan 67 grid, since the model writer stores 13 as its grid.
static_assert(std::size(kGridNames) == kGTMGridNameCount);

// Index 0 is a placeholder: real datums count from 1.
constexpr const char* kDatumNames[] = {
    "???",  // 0
    "Adindan Burkina Faso",  // 1
    "Adindan Cameroon",  // 2
    "Adindan Ethiopia",  // 3
    "Adindan Mali",  // 4
    "Adindan Mean for Ethiopia ; Sudan",  // 5
    "Adindan Senegal",  // 6
    "Adindan Sudan",  // 7
    "Afgooye Somalia",  // 8
    "Ain el Abd '70 Bahrain",  // 9
    "Ain el Abd '70 Saudi Arabia",  // 10
    "Am. Samoa '62 American Samoa Islands",  // 11
    "Anna 1 A'65 Cocos Islands",  // 12
    "Antigua Isd '43 Antigua (Leeward Islands)",  // 13
    "Arc 1950 Botswana",  // 14
    "Arc 1950 Burundi",  // 15
    "Arc 1950 Lesotho",  // 16
    "Arc 1950 Malawi",  // 17
    "Arc 1950 Mean Mean for Arc 1950",  // 18
    "Arc 1950 Swaziland",  // 19
    "Arc 1950 Zaire",  // 20
    "Arc 1950 Zambia",  // 21
    "Arc 1950 Zimbabwe",  // 22
    "Arc 1960 Mean for Kenya ; Tanzania",  // 23
    "Arc 1960 Kenya",  // 24
    "Arc 1960 Taanzania",  // 25
    "Ascension Isd '58 Ascension Island",  // 26
    "Astro Beacon E'45 Iwo Jima",  // 27
    "Astro DOS 71/4 St. Helena Island",  // 28
    "Astro Tern Isd'61 Tern Island",  // 29
    "Astron. Station '52 Marcus Island",  // 30
    "Australian G. '66 Australia ; Tasmania",  // 31
    "Australian G. '84 Australia ; Tasmania",  // 32
    "Ayabelle Light. Djibouti",  // 33
    "Bellevue (IGN) Efate & Erromango Islands",  // 34
    "Bermuda 1957 Bermuda",  // 35
    "Bissau Guinea-Bissau",  // 36
    "Bogota Obsty Colombia",  // 37
    "Bukit Rimpah Indonesia (Bangka and Belitung Ids)",  // 38
    "Camp Area Astro Antarctica (McMurdo Camp Area)",  // 39
    "Campo Inchauspe Argentina",  // 40
    "Canton Astro 1966 Phoenix Islands",  // 41
    "Cape South Africa",  // 42
    "Cape Canaveral Bahamas ; Florida",  // 43
    "Carthage Tunisia",  // 44
    "Chatham Isd A. '71 New Zealand (Chatham Island)",  // 45
    "Chua Astro Paraguay",  // 46
    "Corrego Alegre Brazil",  // 47
    "Dabola Guinea",  // 48
    "Deception Island Deception Island ; Antarctia",  // 49
    "Djakarta (Batavia) Indonesia (Sumatra)",  // 50
    "DOS 1968 New Georgia Islands (Gizo Island)",  // 51
    "Easter Island 1967 Easter Island",  // 52
    "Estonia System '37 Estonia",  // 53
    "European 1950 Cyprus",  // 54
    "European 1950 Egypt",  // 55
    "European 1950 England Channel Islands ; Scotland ; Shetland Islands",  // 56
    "European 1950 England ; Ireland ; Scotland ; Shetland Islands",  // 57
    "European 1950 Finland ; Norway",  // 58
    "European 1950 Greece",  // 59
    "European 1950 Iran",  // 60
    "European 1950 Italy (Sardinia)",  // 61
    "European 1950 Italy (Sicily)",  // 62
    "European 1950 Malta",  // 63
    "European 1950 Mean for Austria ; Belgium ; Denmark ; Finland ; France ; W. Germany; Gibraltar ;",  // 64
    "European 1950 Mean for Austria ; Denmark ; France ; W. Germany ; Netherlands; Switzerland",  // 65
    "European 1950 Mean for Iraq ; Israel ; Jordan ; Lebanon ; Kuwait ; Saudi Arabia ; Syria",  // 66
    "European 1950 Portugal ; Spain",  // 67
    "European 1950 Tunisia",  // 68
    "European 1979 Switzerland",  // 69
    "Fort Thomas 1955 Nevis ; St. Kitts (Leeward Islands)",  // 70
    "Gan 1970 Republic of Maldives",  // 71
    "Geod. Dat. '49 New Zealand",  // 72
    "Graciosa SW '48 Azores",  // 73
    "Guam 1963 Guam",  // 74
    "Gunung Segara Indonesia (Kalimantan)",  // 75
    "GUX 1 Astro Guadalcanal Island",  // 76
    "Herat North Afghanistan",  // 77
    "Hermannskogel Croatia-Serbia ; Bosnia-Herzegovina",  // 78
    "Hjorsey 1955 Iceland",  // 79
    "Hong Kong 1963 Hong Kong",  // 80
    "Hu-Tzu-Shan Taiwan",  // 81
    "Indian Bangladesh",  // 82
    "Indian India ; Nepal",  // 83
    "Indian Pakistan",  // 84
    "Indian 1954 Thailand",  // 85
    "Indian 1960 Vietnam (Com Son Island)",  // 86
    "Indian 1960 Vietnam",  // 87
    "Indian 1975 Thailand",  // 88
    "Indonesian 1974 Indonesia",  // 89
    "Ireland 1965 Ireland",  // 90
    "ISTS 061 '68 SouthGeorgia Islands",  // 91
    "ISTS 073 '69 Diego Garcia",  // 92
    "Johnston Isld '61 Johnston Island",  // 93
    "Kandawala Sri Lanka",  // 94
    "Kerguelen Isld '49 Kerguelen Island",  // 95
    "Kertau 1948 West Malaysia and Singapore",  // 96
    "Kusaie Astro1951 Caroline Islands",  // 97
    "Korean System South Korea",  // 98
    "L. C. 5 Astro 1961 Cayman Brac Island",  // 99
    "Leigon Ghana",  // 100
    "Liberia 1964 Liberia",  // 101
    "Luzon Philippines (Excluding Mindanao)",  // 102
    "Luzon Philippines (Mindanao)",  // 103
    "M'Poraloko Gabon",  // 104
    "Mahe 1971 Mahe Island",  // 105
    "Massawa Ethiopia (Eritrea)",  // 106
    "Merchich Morocco",  // 107
    "Midway Astro '61 Midway Islands",  // 108
    "Minna Cameroon",  // 109
    "Minna Nigeria",  // 110
    "Montserrat '58 Montserrat (Leeward Islands)",  // 111
    "Nahrwan Oman (Masirah Island",  // 112
    "Nahrwan Saudi Arabia",  // 113
    "Nahrwan United Arab Emirates",  // 114
    "Naparima BWI Trinidad & Tobago",  // 115
    "NAD 1927 Alaska (Excluding Aleutian Ids)",  // 116
    "NAD 1927 Alaska (Aleutian Ids East)",  // 117
    "NAD 1927 Alaska (Aleutian Ids West)",  // 118
    "NAD 1927 Bahamas (Except San Salvador Id)",  // 119
    "NAD 1927 Bahamas (San Salvador Island)",  // 120
    "NAD 1927 Canada (Alberta ; British Columbia)",  // 121
    "NAD 1927 Canada (Manitoba ; Ontario)",  // 122
    "NAD 1927 Canada (New Brunswick ; Newfoundland ; Nova Scotia ; Quebec",  // 123
    "NAD 1927 Canada (Northwest Territories ; Saskatchewan",  // 124
    "NAD 1927 Canada (Yukon)",  // 125
    "NAD 1927 Canal Zone",  // 126
    "NAD 1927 Cuba",  // 127
    "NAD 1927 Greenland (Hayes Peninsula)",  // 128
    "NAD 1927 Mean for Antigua ; Barbados ; Barbuda ; Caicos Islands ; Cuba ;",  // 129
    "NAD 1927 Mean for Belize ; Costa Rica; El Salvador ; Guatemala ; Honduras;",  // 130
    "NAD 1927 Mean for Canada",  // 131
    "NAD 1927 Mean for CONUS",  // 132
    "NAD 1927 Mean for CONUS (East of Mississippi ; River Including Louisiana; Missouri ; Minnesota)",  // 133
    "NAD 1927 Mean for CONUS (West of Mississippi ; River Excluding Louisiana, Minnesota ;",  // 134
    "NAD'27 Mexico",  // 135
    "NAD'83 Alaska (Excluding Aleutian Ids)",  // 136
    "NAD'83 Aleutian Ids",  // 137
    "NAD'83 Canada",  // 138
    "NAD'83 CONUS",  // 139
    "NAD'83 Hawaii",  // 140
    "NAD'83 Mexico ; Central America",  // 141
    "North Sahara 1959 Algeria",  // 142
    "Obs. Met. 1939 Azores (Corvo & Flores Islands)",  // 143
    "Old Egyptian 1907 Egypt",  // 144
    "Old Hawaiian Hawaii",  // 145
    "Old Hawaiian Kauai",  // 146
    "Old Hawaiian Maui",  // 147
    "Old Hawaiian Mean for Hawaii ; Kauai ; Maui ; Oahu",  // 148
    "Old Hawaiian Oahu",  // 149
    "Oman Oman",  // 150
    "OS G. Britain '36 England",  // 151
    "OS G. Britain '36 England ; Isle of Man ; Wales",  // 152
    "OS G. Britain '36 Mean for England ; Isle of Man ; Scotland; Shetland Islands ; Wales",  // 153
    "OS G. Britain '36 Scotland ; Shetland Islands",  // 154
    "OS G. Britain '36 Wales",  // 155
    "Pico de las Nieves Canary Islands",  // 156
    "Pitcairn Astro '67 Pitcairn Island",  // 157
    "Point 58 Mean for Burkina Faso & Niger",  // 158
    "Pointe Noire 1948 Congo",  // 159
    "Porto Santo 1936 Porto Santo ; Madeira Islands",  // 160
    "PSA1956 Bolivia",  // 161
    "PSA1956 Chile (Northern)",  // 162
    "PSA1956 Chile (Southern)",  // 163
    "PSA1956 Colombia",  // 164
    "PSA1956 Ecuador",  // 165
    "PSA1956 Guyana",  // 166
    "PSA1956 Mean for Bolivia ; Chile ; Colombia ; Ecuador ; Guyana ; Peru; Venezuela",  // 167
    "PSA1956 Peru",  // 168
    "PSA1956 Venezuela",  // 169
    "PS Chilean 1963 Chile",  // 170
    "Puerto Rico Puerto Rico ; Virgin Islands",  // 171
    "Pulkovo 1942 Russia",  // 172
    "Qatar National Qatar",  // 173
    "Qornoq Greenland (South)",  // 174
    "Reunion Mascarene Islands",  // 175
    "Rome 1940 Italy (Sardinia)",  // 176
    "S42 (Pulkovo '42) Hungary",  // 177
    "S42 (Pulkovo '42) Poland",  // 178
    "S42 (Pulkovo '42) Czechoslavakia",  // 179
    "S42 (Pulkovo '42) Latvia",  // 180
    "S42 (Pulkovo '42) Kazakhstan",  // 181
    "S42 (Pulkovo '42) Albania",  // 182
    "S42 (Pulkovo '42) Romania",  // 183
    "S-JTSK Czechoslavakia (Prior 1 Jan 1993)",  // 184
    "Santo (DOS1965 Espirito Santo Island",  // 185
    "Sao Braz Azores",  // 186
    "Sapper Hill 1943 East Falkland Island",  // 187
    "Schwarzeck Namibia",  // 188
    "Selvagem G '38 Salvage Islands",  // 189
    "Sierra Leone 1960 Sierra Leone",  // 190
    "SAD 1969 Argentina",  // 191
    "SAD 1969 Bolivia",  // 192
    "SAD 1969 Brazil",  // 193
    "SAD 1969 Chile",  // 194
    "SAD 1969 Colombia",  // 195
    "SAD 1969 Ecuador",  // 196
    "SAD 1969 Ecuador (Baltra ; Galapagos)",  // 197
    "SAD 1969 Guyana",  // 198
    "SAD 1969 Mean Mean for Argentina ; Bolivia ; Brazil ; Chile ; Colombia ; Ecuador;Guyana ; Paraguay ;",  // 199
    "SAD 1969 Paraguay",  // 200
    "SAD 1969 Peru",  // 201
    "SAD 1969 Trinidad & Tobago",  // 202
    "SAD 1969 Venezuela",  // 203
    "South Asia Singapore",  // 204
    "Tananarive 1925 Madagascar",  // 205
    "Timbalai 1948 Brunei ; E. Malaysia (Sabah Sarawak)",  // 206
    "Tokyo Japan",  // 207
    "Tokyo Mean for Japan ; South Korea ; Okinawa",  // 208
    "Tokyo Okinawa",  // 209
    "Tokyo South Korea",  // 210
    "Tristan Astro",  // 211
    "Viti Levu 1916 Fiji (Viti Levu Island)",  // 212
    "Voirol 1960 Algeria",  // 213
    "Wake Isld '52 Wake Atoll",  // 214
    "W Eniwetok '60 Marshall Islands",  // 215
    "WGS 1972 Global Definition",  // 216
    "WGS 1984 Global Definition",  // 217
    "Yacare Uruguay",  // 218
    "Zanderij Suriname",  // 219
    "Amersfoort Netherlands",  // 220
    "French NTF France ; Nouvelle Triangulation Francaise",  // 221
    "Potsdam Germany",  // 222
    "RT 90 Swedish",  // 223
    "CH-1903 Swiss",  // 224
    "Austria Austria",  // 225
    "European 1950 Belgium",  // 226
    "Israeli Israeli",  // 227
    "Rome 1940 Luxembourg",  // 228
    "Finland Hayford Finland",  // 229
    "Dionisos Greece",  // 230
    "SAD 69 (IBGE) Brazil",  // 231
    "Potsdam II Gemany",  // 232
    "Datum 73 Portugal",  // 233
    "WGS 1972 (GPS) Global Definition",  // 234
    "Adindan (GPS) Burkina Faso",  // 235
    "Ain el Abd 1970 (GPS) Bahrain",  // 236
    "Arc 1960 (GPS Kenya and Taanzania",  // 237
    "Ascension Island 1958 (GPS) Ascension Island",  // 238
    "Belgium 1950 (GPS) Belgium",  // 239
    "Danish 1934 (GPS) Denmark",  // 240
    "Hu-Tzu-Shan (GPS) Taiwan",  // 241
    "Indian Bangladesh (GPS) Bangladesh",  // 242
    "Indian Maen (GPS) Mean for India",  // 243
    "Indian Thailand (GPS) Mean for Thailand",  // 244
    "Indonesian 1974 (GPS) Mean for Indonesia",  // 245
    "Johnston Isld 61 (GPS) Johnston Island",  // 246
    "Luzon Mean (GPS) Mean for Philippines",  // 247
    "NAD27 Caribbean (GPS) Mean for Caribe",  // 248
    "Nahrwan Saudi Arabia (GPS) Mean for Saudi Arabia",  // 249
    "Naparima BWI (GPS) Trinidad and Tobago",  // 250
    "Netherland Tri21 (GPS) Mean for Netherland",  // 251
    "Nou Triag France (GPS) France",  // 252
    "Nou Triag Luxemb (GPS) Luxemburg",  // 253
    "Old Hawaiian Kauai (GPS) Kauai/Hawaii",  // 254
    "Old Hawaiian Maui (GPS) Maui/Hawaii",  // 255
    "Old Hawaiian Oahu (GPS) Oahu/Hawaii",  // 256
    "Portugal 73 (GPS) Portugal",  // 257
    "RT 90 (GPS) Swedish",  // 258
    "Sapper Hill 1943 (GPS) East Falkland Island",  // 259
    "Timbalai 1948 (GPS) Mean for Brunei; E. Malaysia (Sabah Sarawak)",  // 260
    "Tokyo Mean (GPS) Mean for Japan; South Korea; Okinawa",  // 261
    "Wake-Eniwetok 1960 (GPS) Marshall Islands",  // 262
};
// Holds the rows to the count that GTMDatumName checks against: indices 0 to 262, so 263 rows. The
// placeholder at 0 is counted too, and without it each datum would answer to the number one below
// its own. The numbers in the row comments are not checked by the compiler, so a row inserted in
// the middle shifts all later names even when the header's count is raised with it. Row 217 is the
// one the model writer relies on when it stores 217 as the WGS 1984 datum.
static_assert(std::size(kDatumNames) == kGTMDatumNameCount);

// UTF-8 here; six "Letter" names hold an en dash, which is why they are handed out
// converted to CP950.
constexpr const char* kIconNames[] = {
    "???",  // 0
    "Airport",  // 1
    "Ball Park",  // 2
    "Bank",  // 3
    "Bar",  // 4
    "Boat Ramp",  // 5
    "Campground",  // 6
    "Car",  // 7
    "City Large",  // 8
    "City Medium",  // 9
    "City small",  // 10
    "Dam 75 Trail Head",  // 11
    "Danger Area",  // 12
    "Drinking Water",  // 13
    "Fishing Area",  // 14
    "Gas Station",  // 15
    "Glider Area",  // 16
    "Golf Course",  // 17
    "Heliport",  // 18
    "Hotel",  // 19
    "Animals",  // 20
    "Information",  // 21
    "Man Overboard",  // 22
    "Marina",  // 23
    "Mine",  // 24
    "Medical Facility",  // 25
    "Parachute Area",  // 26
    "Park",  // 27
    "Parking Area",  // 28
    "Picnic Area",  // 29
    "Private Field",  // 30
    "Residence",  // 31
    "Restaurant",  // 32
    "Restroom",  // 33
    "Scenic Area",  // 34
    "School",  // 35
    "Seaplane Base",  // 36
    "Shipwreck",  // 37
    "Shopping Center",  // 38
    "Short Tower",  // 39
    "Policy",  // 40
    "Skiing Area",  // 41
    "Soft Field",  // 42
    "Swimming Area",  // 43
    "Tall Tower",  // 44
    "Telephone",  // 45
    "Tracback Point",  // 46
    "Ultralight Area",  // 47
    "Waypoint",  // 48
    "Boat",  // 49
    "Exit",  // 50
    "Flag",  // 51
    "Duck",  // 52
    "Buoy",  // 53
    "Back Track",  // 54
    "Beach",  // 55
    "Bridge",  // 56
    "Building",  // 57
    "Car Repair",  // 58
    "Cemetary",  // 59
    "Church",  // 60
    "Civil",  // 61
    "Convenience",  // 62
    "Crossing",  // 63
    "Fast Food",  // 64
    "Forest",  // 65
    "Ghost Town",  // 66
    "Levee",  // 67
    "Military",  // 68
    "Oil Field",  // 69
    "Post Office",  // 70
    "Rv Park",  // 71
    "Scales",  // 72
    "Summit",  // 73
    "Toll Booth",  // 74
    "Trail Head",  // 75
    "Truck Stop",  // 76
    "Tunnel",  // 77
    "Highway",  // 78
    "Gate",  // 79
    "Fall",  // 80
    "Fence",  // 81
    "Mata-Burro",  // 82
    "Fitness Center",  // 83
    "Movie Theater",  // 84
    "Live Theater",  // 85
    "Zoo",  // 86
    "Horn",  // 87
    "Bowling",  // 88
    "Car Rental",  // 89
    "City Capitol",  // 90
    "Controlled Area",  // 91
    "Stadium",  // 92
    "Museum",  // 93
    "Amusement Park",  // 94
    "Skull",  // 95
    "Department Store",  // 96
    "Pharmacy",  // 97
    "Pizza",  // 98
    "Diver Down",  // 99
    "Light",  // 100
    "Pin",  // 101
    "(Blank)",  // 102
    "Pigsty",  // 103
    "Tree",  // 104
    "Bamboo",  // 105
    "Banana Plant",  // 106
    "Arrow-Down",  // 107
    "Bifurcation",  // 108
    "Cavern",  // 109
    "River",  // 110
    "Rock",  // 111
    "Arrow-up",  // 112
    "Trunk",  // 113
    "Soccer Field",  // 114
    "Sporting Court",  // 115
    "Flag-Green",  // 116
    "Trench",  // 117
    "Ship-Yellow",  // 118
    "Green Sign",  // 119
    "Swamp",  // 120
    "Lake",  // 121
    "Stop!",  // 122
    "Fishing Area",  // 123
    "Speed Reducer",  // 124
    "Stairway",  // 125
    "Cactus",  // 126
    "Ship-Red",  // 127
    "Letter – S",  // 128
    "Letter – D",  // 129
    "Letter – N",  // 130
    "Crossing",  // 131
    "Cross",  // 132
    "Flag-Red",  // 133
    "Curve1",  // 134
    "Curve2",  // 135
    "Curve3",  // 136
    "Curve4",  // 137
    "Letter – W",  // 138
    "Letter – L",  // 139
    "Letter – R",  // 140
    "Radio Beacon",  // 141
    "Road Sign",  // 142
    "Geocache",  // 143
    "Geocache Found",  // 144
    "Traffic Light",  // 145
    "Bus Station",  // 146
    "Train Station",  // 147
    "School",  // 148
    "Mile Marker",  // 149
    "Conservation Area",  // 150
    "MagellanR Waypoint",  // 151
    "Box",  // 152
    "Aerial",  // 153
    "Auto Repair",  // 154
    "Boat (1)",  // 155
    "Exit Ramp",  // 156
    "Fixed Nav Aid",  // 157
    "Floating Buoy",  // 158
    "Garden",  // 159
    "Fish Farm",  // 160
    "Lighthouse",  // 161
    "Truck Service",  // 162
    "Resort",  // 163
    "Scuba",  // 164
    "Shooting",  // 165
    "Sight Seeing",  // 166
    "Sounding",  // 167
    "Winery",  // 168
    "Navaid (Amber)",  // 169
    "Navaid (Black)",  // 170
    "Navaid (Blue)",  // 171
    "Navaid (Green)",  // 172
    "Navaid (Green;Red)",  // 173
    "Navaid (Green;White)",  // 174
    "Navaid (Orange)",  // 175
    "Navaid (Red)",  // 176
    "Navaid (Red;Green)",  // 177
    "Navaid (Red;White)",  // 178
    "Navaid (Violet)",  // 179
    "Navaid (White)",  // 180
    "Navaid (White;Green)",  // 181
    "Navaid (White;Red)",  // 182
    "Buoy (White)",  // 183
    "Dot (White)",  // 184
    "Red Square",  // 185
    "Red Diamond",  // 186
    "Green Square",  // 187
    "Green Diamond",  // 188
    "Restricted Area",  // 189
    "Navaid (unlit)",  // 190
    "Dot (Small)",  // 191
    "Libraries",  // 192
};
// More than a bounds check depends on this count of 193: GTMIconName also uses it as the position
// of its fallback entry, which is appended after the rows. With one row too many, position 193
// would hold that row instead of the fallback; with one too few, the fallback would sit at 192 and
// position 193 would lie past the end. Since some names repeat, such as "Fishing Area" at 14 and
// 123 or "School" at 35 and 148, a name alone does not lead back to one index.
static_assert(std::size(kIconNames) == kGTMIconNameCount);

// The text for icon numbers past the table. It reads the same as row 0, so a caller cannot tell
// icon 0 from an unknown icon by the name alone. It is appended without conversion, which works
// because it is plain ASCII and those bytes are the same in UTF-8 and CP950; a replacement with
// other characters would have to go through the conversion as the rows do.
constexpr char kUnknownName[] = "???";

}  // namespace

// Null means the number has no name, so a caller has to test the result before using it as text:
// 13 gives "Taiwan 67 Grid", 14 gives null. The index is unsigned, so the one comparison covers
// both ends of the range. The pointer is to a string literal, which lasts as long as the program
// and must not be freed.
const char* GTMGridName(uint16_t index) { return index < kGTMGridNameCount ? kGridNames[index] : nullptr; }

const char* GTMDatumName(uint16_t index) { return index < kGTMDatumNameCount ? kDatumNames[index] : nullptr; }

const std::string& GTMIconName(uint16_t index) {
    // A static local is initialised once, when control first reaches it; if several threads arrive
    // together, one builds the list and the others wait. Running the lambda as the initialiser
    // lets the finished list be const, and since nothing can add to it or remove from it later,
    // references already handed out stay valid. Should the building throw, the list counts as not
    // initialised and the next call tries again.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> converted;
        // Room for the 193 rows and the fallback, 194 strings in all, so the list does not have to
        // grow and move its strings while it is filled. This affects only the cost of building,
        // not the result.
        converted.reserve(kGTMIconNameCount + 1);
        // Goes through the rows in table order, so that a name's position in the list equals its
        // GTM icon number; skipping or sorting rows here would break the lookup. The whole table
        // is converted, though only a few names hold anything but ASCII, so that the list is in
        // one encoding throughout. The conversion takes UTF-8, so the literals must also be
        // compiled as UTF-8, or the dashes in the "Letter" names would come out wrong.
        for (const char* name : kIconNames) converted.push_back(platform::Utf8ToCp950(name));
        // Has to come after the loop: the rows fill positions 0 to 192, which puts this entry at
        // 193, equal to kGTMIconNameCount, where the lookup expects it. Added before the rows, it
        // would shift every icon name by one.
        converted.push_back(kUnknownName);
        return converted;
    }();
    // Any number from 193 up is turned into 193, the fallback's position, so the subscript stays
    // within the 194 entries for every value a uint16_t can hold. The subscript does no check of
    // its own, so this comparison is what keeps an icon number read from a file inside the list.
    return names[index < kGTMIconNameCount ? index : kGTMIconNameCount];
}
