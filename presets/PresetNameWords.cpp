/*
 * Holds the fixed word lists and name patterns that the preset-name generator draws from, as
 * constexpr arrays of string literals in an unnamed namespace. Other files can reach these arrays
 * only through the two objects at the end, presetNameTemplates and presetNameWords. Each array is
 * followed by a static_assert that pins its entry count, so any edit to a list has to update that
 * number in the same change. Patterns contain braced tokens such as {A} or {N}, and each token
 * matches the label above a word table. Nothing here runs at draw time; all drawing uses the
 * caller's engine in the functions declared in PresetNameGenerator.h.
 */
#include "presets/PresetNameWords.h"

#include <iterator>

namespace zorvalinth {
namespace {

// clang-format off
// Drawn one time in eight.
constexpr const char* kJokeTemplates[] = {
    "{M} Apocalypse", "Sad {M}", "Dad's {M}", "{M} With Feelings", "Haunted {M}", "Emotional {M}",
    "{M} Shaped {C}", "The {M} Incident", "Unsupervised {M}", "{N} (Final v3)", "{N} (Do Not Use)",
    "Ask Your Doctor About {I}", "Mild {M} Energy", "{M} Requiem", "{M} on Fire",
    "Tax-Deductible {C}", "Probably {C}", "{C}, Allegedly", "Not a {C}", "Accidental {C}",
    "{M} in Space", "{A} {M}", "{I} for Beginners", "My {M} Is Possessed", "{M} Breakup",
    "Emergency {C}", "Respectable {C}", "{C} of Last Resort",
};
// Pins the joke list at 28 patterns. If one is picked with equal odds after the one-in-eight draw,
// any single joke pattern names about one preset in 224 (1/8 × 1/28). Many of these patterns are
// built on {M}, which no plain pattern uses. Worked bytes for "My {M} Is Possessed": 3 for "My ",
// 13 for " Is Possessed", and 16 for the object "Pencil Sharpener" give exactly the 32 of
// kMaxPresetNameBytes. "Ask Your Doctor About " takes 22 bytes on its own, which leaves 10 for the
// invented word.
static_assert(std::size(kJokeTemplates) == 28);

// Repeated patterns are separate entries: they are drawn twice as often.
constexpr const char* kPlainTemplates[] = {
    "{A} {N}", "{A} {N}", "{A} {C}", "{A} {C}", "{N} {C}", "{I} {C}", "{I}", "{N} of {X}",
    "The {A} {N}", "{V} {N}", "{P} {C}", "{I} {N}", "{A} {I}", "{N} + {N}", "{V} {C}", "{X} {C}",
    "{A} {X}", "{N} {C}",
};
// Three patterns are listed twice: {A} {N}, {A} {C} and {N} {C}. That makes 18 slots for 15
// distinct patterns. With an equal pick per slot, {A} {N} gets 2/18 of the plain draws, which is
// 7/8 × 2/18 = 7/72, close to 9.7 percent of all names. A single-slot pattern such as {X} {C} gets
// 7/144. Adding or removing a duplicate changes both these odds and the count asserted here, so
// the two must change together.
static_assert(std::size(kPlainTemplates) == 18);

// {N}: nouns.
constexpr const char* kNouns[] = {
    "Lighthouse", "Cathedral", "Engine", "Lantern", "Telegraph", "Satellite", "Orchard", "Furnace",
    "Typewriter", "Carousel", "Ferris Wheel", "Tuning Fork", "Anchor", "Anvil", "Aqueduct", "Arch",
    "Archive", "Arrow", "Atlas", "Avalanche", "Axe", "Balloon", "Banner", "Barge", "Barrel",
    "Beacon", "Bell", "Bellows", "Bicycle", "Biplane", "Blade", "Blanket", "Blizzard", "Boat",
    "Bonfire", "Boulder", "Bow", "Bracelet", "Bridge", "Broom", "Bucket", "Buoy", "Cabin", "Cable",
    "Cactus", "Cage", "Camera", "Canal", "Candle", "Cannon", "Canoe", "Canopy", "Canyon", "Caravan",
    "Cargo", "Carriage", "Castle", "Cauldron", "Cave", "Chandelier", "Chapel", "Chariot", "Chimney",
    "Church", "Circus", "Clock", "Cloud", "Coal", "Coin", "Comet", "Compass", "Crane", "Crown",
    "Crystal", "Cyclone", "Dagger", "Dam", "Diamond", "Dome", "Dragon", "Drum", "Dune", "Eagle",
    "Elevator", "Ember", "Falcon", "Feather", "Fence", "Ferry", "Fire", "Flag", "Flame", "Flute",
    "Forest", "Fortress", "Fossil", "Fountain", "Fox", "Galaxy", "Garden", "Gate", "Geyser",
    "Glacier", "Globe", "Gondola", "Gong", "Granite", "Greenhouse", "Guitar", "Hammer", "Harp",
    "Hatchet", "Hawk", "Helmet", "Hill", "Hive", "Horizon", "Horn", "Hourglass", "Ivory", "Jewel",
    "Jungle", "Kettle", "Key", "Kite", "Ladder", "Lagoon", "Lake", "Lamp", "Lava", "Lever",
    "Locomotive", "Loom", "Magnet", "Map", "Marble", "Mask", "Meadow", "Meteor", "Mill", "Mirror",
    "Monastery", "Monolith", "Moon", "Mountain", "Needle", "Nest", "Oak", "Oasis", "Ocean", "Owl",
    "Paddle", "Palace", "Parachute", "Pendulum", "Periscope", "Piano", "Pillar", "Pipe", "Planet",
    "Plough", "Prism", "Propeller", "Pulley", "Pyramid", "Quarry", "Quill", "Radar", "Raft",
    "Railway", "Rain", "Raven", "Reactor", "Reef", "Ribbon", "Ring", "River", "Rocket", "Rope",
    "Rudder", "Sail", "Sailboat", "Saxophone", "Scaffold", "Scarecrow", "Scroll", "Sextant",
    "Shield", "Ship", "Shipwreck", "Shovel", "Skyline", "Sled", "Sledgehammer", "Smokestack",
    "Snowflake", "Spaceship", "Spear", "Sphinx", "Spire", "Spiral", "Spring", "Stallion", "Star",
    "Statue", "Steamboat", "Steeple", "Stone", "Storm", "Submarine", "Sundial", "Sunflower", "Swan",
    "Sword", "Tambourine", "Tank", "Telescope", "Temple", "Tent", "Thunder", "Tide", "Tiger",
    "Tornado", "Torch", "Tower", "Tractor", "Train", "Trellis", "Trumpet", "Tunnel", "Turbine",
    "Valley", "Vault", "Violin", "Volcano", "Wagon", "Waterfall", "Weathervane", "Whale", "Wheel",
    "Whistle", "Windmill", "Wolf", "Zeppelin", "Abacus", "Accordion", "Acorn", "Airship", "Alarm",
    "Albatross", "Almanac", "Altar", "Amber", "Amulet", "Antenna", "Ape", "Apple", "Apron",
    "Arcade", "Armor", "Ashtray", "Asteroid", "Badger", "Bagpipe", "Bamboo", "Banjo", "Barn",
    "Barometer", "Basin", "Bat", "Battery", "Bay", "Bear", "Beaver", "Bee", "Beetle", "Bench",
    "Berry", "Birch", "Bird", "Bishop", "Bison", "Blacksmith", "Blimp", "Blossom", "Bluebird",
    "Boathouse", "Bobsled", "Bolt", "Bone", "Bongo", "Bookcase", "Boomerang", "Bottle", "Bouquet",
    "Boxcar", "Bramble", "Brass Band", "Brick", "Bronco", "Bubble", "Buffalo", "Bugle", "Bulldozer",
    "Bullet Train", "Bumblebee", "Bunker", "Butterfly", "Button", "Buzzard", "Cabinet", "Cable Car",
    "Calliope", "Camel", "Campfire", "Canary", "Cannonball", "Capsule", "Cardinal", "Carnival",
    "Cartwheel", "Cascade", "Cassette", "Catapult", "Caterpillar", "Cello", "Chalice", "Chameleon",
    "Chestnut", "Chisel", "Cicada", "Cinema", "Citadel", "Clarinet", "Cliff", "Cobra", "Cocoon",
    "Coffin", "Colosseum", "Condor", "Conveyor", "Coral", "Cormorant", "Cottage", "Cougar",
    "Cowbell", "Coyote", "Crab", "Cradle", "Crater", "Crescent", "Cricket", "Crocodile", "Crossbow",
    "Crow", "Crucible", "Cymbal", "Cypress", "Daisy", "Dandelion", "Derrick", "Diesel", "Dinghy",
    "Dinosaur", "Dirigible", "Dolphin", "Donkey", "Doorbell", "Dove", "Dragonfly", "Drawbridge",
    "Dredger", "Drill", "Dulcimer", "Dynamo", "Easel", "Eel", "Elephant", "Elk", "Emerald",
    "Envelope", "Escalator", "Falconer", "Fern", "Fiddle", "Firefly", "Firework", "Fishbone",
    "Flamingo", "Flask", "Flint", "Flywheel", "Foghorn", "Forge", "Freight Train", "Frog", "Funnel",
    "Gargoyle", "Gazebo", "Gazelle", "Gear", "Gecko", "Generator", "Glider", "Glockenspiel",
    "Goblet", "Goose", "Gorilla", "Gramophone", "Grasshopper", "Gravel", "Griffin", "Guillotine",
    "Gull", "Gyroscope", "Hailstone", "Hammock", "Hangar", "Harbor Seal", "Harmonica", "Harpoon",
    "Harvest", "Hedgehog", "Helicopter", "Heron", "Hilltop", "Hornet", "Horseshoe", "Hovercraft",
    "Hummingbird", "Hurricane", "Hydrant", "Icebreaker", "Iceberg", "Icicle", "Iguana", "Incense",
    "Inkwell", "Iron", "Jackal", "Jaguar", "Javelin", "Jellyfish", "Jetty", "Jukebox", "Junkyard",
    "Kaleidoscope", "Kangaroo", "Kayak", "Kestrel", "Keyboard", "Kiln", "Kingfisher", "Knight",
    "Koala", "Labyrinth", "Ladle", "Lamppost", "Lark", "Lasso", "Lemur", "Lens", "Leopard",
    "Lifeboat", "Lighter", "Lightning", "Lily", "Limousine", "Lion", "Lizard", "Llama", "Lobster",
    "Lock", "Locket", "Locust", "Lute", "Lynx", "Machete", "Magpie", "Mammoth", "Mandolin",
    "Mantis", "Maple", "Marionette", "Marsh", "Mast", "Maze", "Megaphone", "Metronome",
    "Microphone", "Microscope", "Minaret", "Mink", "Mole", "Monorail", "Monsoon", "Moose", "Mosaic",
    "Moth", "Motorcycle", "Mule", "Mummy", "Musket", "Mustang", "Narwhal", "Nebula", "Nightingale",
    "Oboe", "Octopus", "Odometer", "Olive", "Omnibus", "Opal", "Orca", "Orchid", "Organ Grinder",
    "Ostrich", "Otter", "Oyster", "Pagoda", "Palm", "Panda", "Panther", "Papyrus", "Parrot",
    "Peacock", "Pearl", "Pelican", "Penguin", "Pheasant", "Phonograph", "Piccolo", "Pickaxe",
    "Pier", "Pigeon", "Pine", "Pinwheel", "Pirate", "Piston", "Pitchfork", "Plank", "Platypus",
    "Plow", "Pocket Watch", "Polar Bear", "Pony", "Poppy", "Porcupine", "Portal", "Postcard",
    "Prairie", "Projector", "Puffin", "Puma", "Puppet", "Python", "Quasar", "Radiator", "Radio",
    "Rainbow", "Rattlesnake", "Rhino", "Rickshaw", "Robot", "Rooster", "Rosebud", "Rowboat", "Ruby",
    "Saddle", "Sapphire", "Satchel", "Scarab", "Schooner", "Scorpion", "Seahorse", "Seashell",
    "Sequoia", "Shark", "Shuttle", "Skateboard", "Skyscraper", "Slingshot", "Snail", "Snowplow",
    "Sparrow", "Spider", "Spindle", "Sponge", "Spotlight", "Squid", "Stagecoach", "Starfish",
    "Steam Engine", "Stingray", "Stork", "Streetcar", "Sunbeam", "Swallow", "Switchboard",
    "Sycamore", "Tadpole", "Tapestry", "Teapot", "Telephone", "Termite", "Thimble", "Thistle",
    "Thunderbolt", "Timber", "Tinderbox", "Toad", "Topaz", "Tortoise", "Totem", "Toucan",
    "Trampoline", "Trapeze", "Treasure", "Tricycle", "Trident", "Trombone", "Trolley", "Trophy",
    "Tuba", "Tugboat", "Tulip", "Turtle", "Tuxedo", "Ukulele", "Umbrella", "Unicorn", "Unicycle",
    "Urchin", "Vane", "Velociraptor", "Viaduct", "Viola", "Viper", "Vulture", "Walrus", "Wasp",
    "Water Tower", "Weasel", "Wheelbarrow", "Whirlpool", "Wildcat", "Willow", "Windchime",
    "Wishbone", "Wolfhound", "Woodpecker", "Wrench", "Xylophone", "Yacht", "Yak", "Zebra",
    "Acrobat", "Admiral", "Alchemist", "Ambassador", "Apprentice", "Architect", "Astronaut",
    "Astronomer", "Aviator", "Bandit", "Bard", "Baron", "Beekeeper", "Botanist", "Butler",
    "Captain", "Cartographer", "Chauffeur", "Chemist", "Clockmaker", "Clown", "Conductor",
    "Cosmonaut", "Courier", "Cowboy", "Detective", "Diver", "Drifter", "Duchess", "Engineer",
    "Explorer", "Ferryman", "Firefighter", "Fisherman", "Gardener", "Ghost", "Giant", "Gladiator",
    "Goblin", "Governor", "Hermit", "Hero", "Inventor", "Jester", "Juggler", "Keeper", "Lifeguard",
    "Locksmith", "Lumberjack", "Magician", "Mariner", "Mechanic", "Mermaid", "Messenger", "Milkman",
    "Miner", "Monk", "Musician", "Navigator", "Nomad", "Oracle", "Outlaw", "Painter", "Pilgrim",
    "Pilot", "Poet", "Postman", "Prophet", "Prospector", "Puppeteer", "Ranger", "Sailor", "Samurai",
    "Scientist", "Sculptor", "Sentinel", "Shepherd", "Sheriff", "Skipper", "Sleepwalker",
    "Smuggler", "Sorcerer", "Spy", "Stargazer", "Stowaway", "Stranger", "Surveyor", "Tailor",
    "Tinker", "Traveler", "Trucker", "Vagabond", "Voyager", "Wanderer", "Watchman", "Weaver",
    "Witch", "Wizard", "Algorithm", "Amplifier", "Android", "Autopilot", "Beam", "Binary",
    "Blueprint", "Broadcast", "Calculator", "Capacitor", "Cartridge", "Circuit", "Cockpit", "Codex",
    "Compressor", "Computer", "Console", "Crankshaft", "Cylinder", "Database", "Decoder", "Diode",
    "Dish", "Electrode", "Exhaust", "Filament", "Floppy Disk", "Fuse", "Gadget", "Gauge", "Gearbox",
    "Girder", "Hologram", "Ignition", "Joystick", "Laser", "Launchpad", "Machine", "Mainframe",
    "Modem", "Module", "Monitor", "Motherboard", "Motor", "Neon Sign", "Network", "Nozzle",
    "Oscillator", "Pager", "Panel", "Payload", "Pixel", "Plasma", "Processor", "Pylon", "Quartz",
    "Receiver", "Relay", "Resistor", "Rover", "Scanner", "Semaphore", "Sensor", "Servo", "Signal",
    "Silicon", "Socket", "Solenoid", "Sonar", "Speaker", "Sprocket", "Switch", "Synthesizer",
    "Terminal", "Thermostat", "Thruster", "Tin Can", "Transformer", "Transistor", "Transmitter",
    "Tripwire", "Turntable", "Vacuum Tube", "Valve", "Vending Machine", "Voltmeter",
    "Walkie Talkie", "Widget", "Wire", "Workshop", "Bayou", "Bonsai", "Brook", "Cloudburst",
    "Creek", "Delta", "Dewdrop", "Driftwood", "Dusk", "Eclipse", "Estuary", "Everglade", "Fjord",
    "Floodgate", "Fog", "Frost", "Grove", "Gust", "Hail", "Harvest Moon", "Heath", "Hollow",
    "Ice Floe", "Inlet", "Landslide", "Moonbeam", "Moss", "Mudslide", "Nightfall", "Northern Light",
    "Peak", "Pebble", "Pond", "Puddle", "Rapids", "Ravine", "Riverbed", "Rockslide", "Sandbar",
    "Sandstorm", "Savanna", "Seabed", "Shoreline", "Snowdrift", "Solstice", "Starlight", "Stream",
    "Summit", "Sunrise", "Sunset", "Swamp", "Thicket", "Thundercloud", "Tidepool", "Treetop",
    "Tundra", "Twilight", "Undergrowth", "Wildfire", "Windstorm", "Bagel", "Biscuit", "Bonbon",
    "Brownie", "Candy", "Caramel", "Cherry", "Cinnamon", "Coconut", "Cookie", "Cupcake", "Custard",
    "Donut", "Dumpling", "Espresso", "Fudge", "Gingerbread", "Honey", "Jelly", "Lemonade",
    "Licorice", "Lollipop", "Macaron", "Mango", "Marmalade", "Marshmallow", "Milkshake", "Muffin",
    "Noodle", "Nougat", "Nutmeg", "Pancake", "Peppermint", "Pickle", "Pretzel", "Pudding",
    "Pumpkin", "Raisin", "Sherbet", "Soda", "Sorbet", "Strawberry", "Sugar", "Syrup", "Taffy",
    "Toffee", "Truffle", "Waffle", "Walnut", "Ballad", "Banquet", "Carnival Ride", "Charm",
    "Chorus", "Concerto", "Crossword", "Domino", "Echo", "Fable", "Fanfare", "Festival", "Hymn",
    "Jigsaw", "Legend", "Lullaby", "Marathon", "Masquerade", "Myth", "Opera", "Overture", "Parade",
    "Pilgrimage", "Prelude", "Puzzle", "Regatta", "Relic", "Riddle", "Rodeo", "Saga", "Serenade",
    "Sonata", "Sonnet", "Symphony", "Tango", "Telegram", "Waltz", "Amethyst", "Bronze", "Chrome",
    "Cobalt", "Garnet", "Graphite", "Jade", "Mercury", "Nickel", "Obsidian", "Onyx", "Pewter",
    "Platinum", "Quicksilver", "Slate", "Steel", "Tin", "Titanium", "Tungsten", "Zinc", "Boiler",
    "Bulkhead", "Cogwheel", "Crowbar", "Forklift", "Grindstone", "Hacksaw", "Handcar", "Hinge",
    "Hook", "Jackhammer", "Keel", "Lathe", "Mallet", "Padlock", "Pickup Truck", "Rivet", "Sawmill",
    "Scythe", "Sickle", "Spanner", "Tollbooth", "Trowel", "Turnstile", "Vise", "Whetstone", "Winch",
    "Bandstand", "Beehive", "Belfry", "Birdcage", "Bookmark", "Candelabra", "Carillon", "Catamaran",
    "Cinder", "Clocktower", "Cobblestone", "Crossroads", "Dreamcatcher", "Figurehead", "Fireplace",
    "Flagpole", "Gatehouse", "Glowworm", "Gumball", "Hayride", "Lamplighter",
};
// Pins the noun list at 1058 entries. Beyond catching a deleted line, the count catches a dropped
// comma. Adjacent string literals join, so losing the comma between "Fire" and "Flag" would leave
// one entry "FireFlag" and a count of 1057, and this check would then fail. Entries such as
// "Ferris Wheel" hold two words. A name like "Ferris Wheel + Wheel" from "{N} + {N}" therefore has
// a repeated word of three or more letters, which is the case hasRepeatedWord reports.
static_assert(std::size(kNouns) == 1058);

// {M}: household and office objects.
constexpr const char* kObjects[] = {
    "Spreadsheet", "Toaster", "Stapler", "Lawnmower", "Casserole", "Minivan", "Cardigan",
    "Fax Machine", "Waffle Iron", "Garden Gnome", "Snow Globe", "Zip Tie", "Microwave", "Blender",
    "Dishwasher", "Photocopier", "Paperclip", "Sticky Note", "Filing Cabinet", "Swivel Chair",
    "Desk Lamp", "Hole Punch", "Rubber Band", "Tape Dispenser", "Whiteboard", "Water Cooler",
    "Coffee Maker", "Mug", "Thermos", "Lunchbox", "Tupperware", "Crockpot", "Colander", "Spatula",
    "Whisk", "Rolling Pin", "Cheese Grater", "Can Opener", "Corkscrew", "Oven Mitt", "Dish Rack",
    "Tea Towel", "Fridge Magnet", "Ice Tray", "Salad Spinner", "Pressure Cooker", "Rice Cooker",
    "Vacuum Cleaner", "Mop", "Dustpan", "Feather Duster", "Laundry Basket", "Ironing Board",
    "Clothes Peg", "Hanger", "Doormat", "Welcome Mat", "Coat Rack", "Shoe Rack", "Umbrella Stand",
    "Recliner", "Ottoman", "Futon", "Beanbag", "Bunk Bed", "Nightstand", "Alarm Clock", "Lava Lamp",
    "Bookend", "Picture Frame", "Houseplant", "Watering Can", "Garden Hose", "Leaf Blower",
    "Hedge Trimmer", "Wheelie Bin", "Recycling Bin", "Compost Heap", "Patio Chair", "Barbecue",
    "Sprinkler", "Birdbath", "Smoke Detector", "Extension Cord", "Power Strip", "Remote Control",
    "Television", "Soundbar", "Printer", "Label Maker", "Laminator", "Shredder", "Desk Fan",
    "Space Heater", "Humidifier", "Air Fryer", "Toaster Oven", "Slow Cooker", "Pizza Cutter",
    "Egg Timer", "Kitchen Scale", "Bread Maker", "Juicer", "Food Processor", "Napkin", "Placemat",
    "Gravy Boat", "Butter Dish", "Sugar Bowl", "Salt Shaker", "Pepper Mill", "Fondue Set",
    "Punch Bowl", "Lazy Susan", "Bathrobe", "Slipper", "Sweatpants", "Fanny Pack", "Flip Flop",
    "Raincoat", "Bow Tie", "Necktie", "Sweater Vest", "Tote Bag", "Briefcase", "Lanyard",
    "Name Badge", "Clipboard", "Ring Binder", "Rubber Stamp", "Ink Pad", "Highlighter",
    "Ballpoint Pen", "Pencil Sharpener", "Mouse Pad", "Office Chair", "Cubicle", "Conference Call",
    "Screensaver", "Inbox", "Voicemail", "Pie Chart", "Memo", "Timesheet", "Station Wagon",
    "Hatchback", "Golf Cart", "Scooter", "Shopping Cart", "Garage Door", "Ceiling Fan", "Bath Mat",
    "Shower Curtain", "Toilet Brush",
};
// Pins the 154 household and office objects named by {M}, which appears only in joke patterns.
// Most entries are one or two words, and the longest run to 16 bytes, such as "Pencil Sharpener".
// Because {M} sits inside fixed joke text, an entry longer than the current longest can push names
// like "My {M} Is Possessed" past kMaxPresetNameBytes. Check the joke patterns before adding a
// long object here.
static_assert(std::size(kObjects) == 154);

// {P}: places.
constexpr const char* kPlaces[] = {
    "Basement", "Attic", "Parking Garage", "Airport", "Motel", "Harbor", "Laundromat",
    "Waiting Room", "Bowling Alley", "Observatory", "Lunar Base", "Outer Rim", "Abbey", "Alley",
    "Amphitheater", "Aquarium", "Arboretum", "Archipelago", "Arena", "Armory", "Atrium", "Backyard",
    "Badlands", "Bakery", "Ballroom", "Bamboo Forest", "Bandshell", "Barbershop", "Barracks",
    "Bathhouse", "Bazaar", "Beach", "Bell Tower", "Boardwalk", "Bog", "Bookshop", "Botanic Garden",
    "Boulevard", "Brewery", "Bus Depot", "Bus Stop", "Cafeteria", "Campground", "Car Wash",
    "Casino", "Catacombs", "Cellar", "Cemetery", "Chess Club", "Cloister", "Coal Mine", "Coastline",
    "Control Room", "Corn Field", "Corridor", "Courthouse", "Courtyard", "Cove", "Crater Lake",
    "Crypt", "Customs Office", "Dance Hall", "Deep Space", "Department Store", "Diner", "Dockyard",
    "Dojo", "Dormitory", "Drive-In", "Dungeon", "Dust Bowl", "Elevator Shaft", "Embassy",
    "Engine Room", "Factory", "Fairground", "Farmhouse", "Ferry Terminal", "Field", "Fire Escape",
    "Fire Station", "Fishing Village", "Flea Market", "Food Court", "Foundry", "Front Porch",
    "Frontier", "Gallery", "Garage", "Gas Station", "Ghost Town", "Glasshouse", "Gold Mine",
    "Golf Course", "Gravel Pit", "Graveyard", "Gym", "Hallway", "Hangar Bay", "Hayloft",
    "Hedge Maze", "Heliport", "High Street", "Highway", "Hinterland", "Hospital", "Hot Spring",
    "Hotel Lobby", "Ice Rink", "Infirmary", "Jail Cell", "Junction", "Kitchen", "Lab", "Landfill",
    "Library", "Lido", "Locker Room", "Loft", "Lounge", "Mall", "Mansion", "Marina", "Market",
    "Mezzanine", "Mine Shaft", "Minigolf", "Moon Base", "Mountain Pass", "Museum", "Newsroom",
    "Night Market", "Nightclub", "Nursery", "Oil Rig", "Opera House", "Orbital Station", "Outback",
    "Outpost", "Paddock", "Pantry", "Parlor", "Parking Lot", "Pawn Shop", "Penthouse", "Pharmacy",
    "Piazza", "Picnic Area", "Planetarium", "Playground", "Plaza", "Police Station", "Pool Hall",
    "Post Office", "Power Plant", "Pub", "Quarantine", "Racetrack", "Railyard", "Rainforest",
    "Ranch", "Record Store", "Recording Studio", "Reservoir", "Rest Stop", "Riverbank", "Roadside",
    "Rooftop", "Ruins", "Safe House", "Salt Flats", "Sauna", "Schoolyard", "Seaside", "Server Room",
    "Service Station", "Sewer", "Shipyard", "Shopping Mall", "Shore", "Side Street", "Skate Park",
    "Ski Lodge", "Space Station", "Speakeasy", "Stadium", "Staircase", "Starbase", "Steel Mill",
    "Stockroom", "Storage Unit", "Strip Mall", "Studio", "Subway", "Suburb", "Supermarket",
    "Swimming Pool", "Switchyard", "Tavern", "Teahouse", "Theater", "Thrift Store", "Throne Room",
    "Toll Road", "Tower Block", "Town Hall", "Toy Store", "Trading Post", "Train Station",
    "Tram Stop", "Truck Stop", "Underpass", "Underworld", "Vineyard", "Walk-In Closet", "Warehouse",
    "Wasteland", "Waterfront", "Wetlands", "Wharf", "Wilderness", "Wine Cellar", "Zoo",
    "Antarctica", "Asteroid Belt", "Atlantis", "Cloud City", "Dark Side", "Desert Island",
    "Event Horizon", "Far Side", "Glacier Bay", "Gulf Stream", "High Seas", "Ice Palace",
    "Jungle Gym", "Kuiper Belt", "Lost City", "Low Orbit", "Mars Colony", "Mariana Trench",
    "Milky Way", "Nowhere", "Open Road", "Outer Space", "Polar Station", "Red Planet", "Sea Floor",
    "Secret Base", "Snow Cave", "Sky Deck", "Sunken City", "Tree Line", "Upside Down", "Wild West",
    "Back Office", "Break Room", "Boiler Room",
};
static_assert(std::size(kPlaces) == 258);

// {V}: words ending in -ing.
constexpr const char* kGerunds[] = {
    "Falling", "Melting", "Humming", "Waiting", "Dancing", "Drifting", "Burning", "Floating",
    "Whispering", "Flickering", "Sinking", "Blooming", "Aching", "Arriving", "Awakening", "Barking",
    "Beckoning", "Billowing", "Blazing", "Blinking", "Blinding", "Blowing", "Blushing", "Boiling",
    "Bouncing", "Breaking", "Breathing", "Brewing", "Bristling", "Bubbling", "Buzzing", "Calling",
    "Carving", "Chasing", "Chiming", "Circling", "Climbing", "Clinging", "Coasting", "Colliding",
    "Counting", "Crackling", "Crashing", "Crawling", "Creeping", "Crumbling", "Crying", "Cycling",
    "Dangling", "Daydreaming", "Dazzling", "Descending", "Diving", "Dozing", "Dreaming", "Dripping",
    "Dwelling", "Echoing", "Ebbing", "Emerging", "Escaping", "Evaporating", "Fading", "Fleeing",
    "Flashing", "Flowing", "Fluttering", "Flying", "Folding", "Forgetting", "Freezing", "Gathering",
    "Gleaming", "Gliding", "Glimmering", "Glittering", "Glowing", "Growing", "Grinning", "Gurgling",
    "Hanging", "Haunting", "Healing", "Hiding", "Hissing", "Hovering", "Howling", "Hunting",
    "Hurrying", "Igniting", "Itching", "Jumping", "Juggling", "Kneeling", "Knocking", "Laughing",
    "Leaking", "Leaning", "Leaping", "Lingering", "Listening", "Looping", "Lurking", "Marching",
    "Meandering", "Mending", "Mumbling", "Murmuring", "Napping", "Nodding", "Orbiting", "Pacing",
    "Painting", "Pondering", "Pouring", "Praying", "Pulsing", "Racing", "Rattling", "Reaching",
    "Remembering", "Resting", "Returning", "Ringing", "Rising", "Roaming", "Roaring", "Rolling",
    "Rumbling", "Running", "Rushing", "Rusting", "Sailing", "Scattering", "Screaming", "Searching",
    "Settling", "Shaking", "Shattering", "Shifting", "Shimmering", "Shining", "Shivering",
    "Shrinking", "Sighing", "Singing", "Sizzling", "Skating", "Skipping", "Sleeping", "Sliding",
    "Smiling", "Smoldering", "Snoring", "Soaring", "Sparkling", "Spinning", "Splashing",
    "Spreading", "Sprinting", "Stalling", "Staring", "Stirring", "Stomping", "Streaming",
    "Stretching", "Strolling", "Stumbling", "Surfing", "Swimming", "Swinging", "Thawing",
    "Thinking", "Thundering", "Ticking", "Tingling", "Tinkering", "Travelling", "Trembling",
    "Turning", "Twinkling", "Twirling", "Unfolding", "Vanishing", "Waking", "Walking", "Waning",
    "Washing", "Watching", "Waving", "Weaving", "Weeping", "Whirling", "Whistling", "Winking",
    "Withering", "Wondering", "Yawning", "Yearning", "Zooming", "Ascending", "Bathing", "Bending",
    "Cascading", "Coiling", "Dissolving", "Drumming", "Exploding", "Fizzing", "Flaring", "Forging",
    "Grazing", "Hatching", "Hibernating", "Jingling", "Lounging", "Mourning", "Nesting",
};
// Pins the 218 gerunds named by {V}. Every entry is a single word, so {V} adds exactly one word to
// a name. Only "{V} {N}" and "{V} {C}" use this token. Many entries, such as "Spinning" and
// "Drifting", also appear in the wobbly adjective list. Since no pattern holds both {A} and {V},
// those shared spellings never meet in one name.
static_assert(std::size(kGerunds) == 218);

// {X}: abstract nouns.
constexpr const char* kAbstracts[] = {
    "Regret", "Tuesdays", "Small Talk", "Static", "Distance", "Gravity", "Nostalgia", "Insomnia",
    "Bad Ideas", "Good Intentions", "Deja Vu", "Loose Change", "Absence", "Abundance", "Adventure",
    "Affection", "Ambition", "Amnesia", "Anticipation", "Anxiety", "Apathy", "Appetite", "Awe",
    "Balance", "Bargains", "Beginnings", "Belief", "Bewilderment", "Bliss", "Boredom", "Bravado",
    "Brilliance", "Calm", "Candor", "Chaos", "Chance", "Charisma", "Clarity", "Closure",
    "Coincidence", "Comfort", "Commotion", "Compromise", "Confusion", "Consequence", "Courage",
    "Curiosity", "Daydreams", "Deadlines", "Decay", "Defiance", "Delight", "Denial", "Desire",
    "Despair", "Destiny", "Detours", "Devotion", "Dignity", "Discord", "Doubt", "Dread", "Ecstasy",
    "Elegance", "Empathy", "Endings", "Enigma", "Entropy", "Envy", "Errands", "Escape", "Eternity",
    "Euphoria", "Evidence", "Excess", "Excuses", "Exile", "Faith", "Fame", "Fatigue", "Fear",
    "Fever", "Fiction", "Folly", "Fortune", "Freedom", "Friction", "Friendship", "Fury", "Futility",
    "Glory", "Gossip", "Grace", "Gratitude", "Greed", "Grief", "Guilt", "Habits", "Harmony",
    "Haste", "Heartbreak", "Hesitation", "Hindsight", "Homework", "Honesty", "Hope", "Hubris",
    "Humility", "Hunger", "Hysteria", "Idleness", "Illusion", "Impatience", "Indecision", "Inertia",
    "Infinity", "Innocence", "Inspiration", "Instinct", "Intuition", "Irony", "Jealousy", "Joy",
    "Justice", "Karma", "Kindness", "Leftovers", "Leisure", "Liberty", "Logic", "Loneliness",
    "Longing", "Loyalty", "Luck", "Madness", "Magnetism", "Malice", "Manners", "Meetings",
    "Melancholy", "Memory", "Mercy", "Mischief", "Misfortune", "Mondays", "Momentum", "Morality",
    "Mystery", "Naivety", "Nerves", "Nonsense", "Oblivion", "Obsession", "Optimism", "Paperwork",
    "Paradox", "Paranoia", "Passion", "Patience", "Peace", "Perfection", "Persistence", "Pity",
    "Pleasure", "Poetry", "Pride", "Procrastination", "Promises", "Prosperity", "Purpose", "Rage",
    "Reason", "Rebellion", "Recess", "Reckoning", "Relief", "Remorse", "Resistance", "Revenge",
    "Reverie", "Rhythm", "Romance", "Rumors", "Rust", "Sadness", "Sanity", "Sarcasm", "Secrets",
    "Serendipity", "Shame", "Silence", "Simplicity", "Sincerity", "Slumber", "Solitude", "Sorrow",
    "Spite", "Splendor", "Stubbornness", "Suspense", "Suspicion", "Sympathy", "Temptation",
    "Tenderness", "Tension", "Time", "Tranquility", "Triumph", "Trouble", "Trust", "Truth",
    "Uncertainty", "Unrest", "Valor", "Vanity", "Vengeance", "Vertigo", "Victory", "Vigilance",
    "Virtue", "Weekends", "Whimsy", "Wisdom", "Wonder", "Worry", "Wrath", "Yesterday", "Youth",
    "Zeal", "Bad Decisions", "Second Chances", "Cold Feet", "Happy Accidents", "Lost Time",
    "Mixed Feelings", "Old Habits", "Overtime", "Quiet Hours", "Rush Hour", "Side Effects",
    "Sunday Nights", "Tax Season", "Wishful Thinking", "White Lies", "Last Call", "Fine Print",
    "Growing Pains", "Mood Swings", "Late Fees", "Broken Promises", "Sweet Nothing", "Free Will",
};
// Pins the 252 abstract nouns named by {X}, used in "{N} of {X}", "{X} {C}" and "{A} {X}". Several
// entries are plural or two words, such as "Tuesdays" or "Bad Ideas", which read naturally after
// "of". Some spellings repeat elsewhere. "Static" is also a breath noun and "Calm" a soft
// adjective, so "{X} {C}" can yield "Static Static" and "{A} {X}" "Calm Calm". Those are doubled
// words that hasRepeatedWord reports.
static_assert(std::size(kAbstracts) == 252);

// {A}: general adjectives.
constexpr const char* kGeneralAdjectives[] = {
    "Lost", "Golden", "Paper", "Quiet", "Secret", "Lazy", "Electric", "Copper", "Borrowed",
    "Velvet", "Crooked", "Midnight", "Able", "Absent", "Absurd", "Accidental", "Acoustic", "Active",
    "Actual", "Adorable", "Advanced", "Adventurous", "Afraid", "Agile", "Alert", "Alien", "Alive",
    "Alpine", "Amateur", "Amazing", "Amber", "Ambitious", "Ample", "Amused", "Ancient", "Animated",
    "Annual", "Anonymous", "Antique", "Anxious", "Apparent", "Aquatic", "Arctic", "Arid",
    "Aromatic", "Artful", "Artificial", "Artistic", "Ashamed", "Atomic", "Attentive", "Atypical",
    "Audacious", "August", "Authentic", "Automatic", "Autumn", "Average", "Awake", "Awkward",
    "Baby", "Backward", "Baked", "Bald", "Bamboo", "Bandaged", "Bare", "Baroque", "Bashful",
    "Basic", "Battered", "Beaded", "Bearded", "Beautiful", "Beloved", "Bent", "Best", "Bewildered",
    "Big", "Binary", "Bionic", "Bizarre", "Blank", "Blessed", "Blind", "Blissful", "Blocky",
    "Blonde", "Bloomed", "Blue", "Blurry", "Bold", "Bony", "Bookish", "Bored", "Bossy", "Botanical",
    "Bottled", "Bouncing", "Brave", "Brazen", "Breakable", "Breathless", "Brief", "Broad", "Bronze",
    "Bubblegum", "Budget", "Bulky", "Burly", "Busy", "Buzzing", "Cagey", "Candid", "Candied",
    "Canned", "Capable", "Captive", "Careful", "Careless", "Caring", "Casual", "Ceramic", "Certain",
    "Chalky", "Charming", "Cheap", "Cheeky", "Cheerful", "Cherry", "Chewy", "Chief", "Chilly",
    "Circular", "Civic", "Civil", "Classic", "Classy", "Clever", "Clockwork", "Closed", "Clumsy",
    "Coastal", "Cobalt", "Coded", "Coiled", "Colossal", "Comic", "Common", "Compact", "Complex",
    "Concrete", "Confused", "Cool", "Coral", "Cordial", "Corporate", "Cosmopolitan", "Costly",
    "Countless", "Courageous", "Courtly", "Covert", "Crafty", "Cranky", "Crazy", "Creative",
    "Crimson", "Critical", "Crowded", "Crude", "Cryptic", "Cubic", "Cultured", "Curious", "Curly",
    "Current", "Curved", "Cute", "Cyber", "Cynical", "Daily", "Dainty", "Dancing", "Dapper",
    "Daring", "Dashing", "Dear", "Decent", "Decimal", "Decorated", "Dedicated", "Defiant",
    "Delicious", "Delighted", "Deluxe", "Designer", "Desperate", "Devoted", "Diagonal", "Digital",
    "Diligent", "Diplomatic", "Direct", "Discount", "Disco", "Distinct", "Divine", "Dizzying",
    "Domestic", "Dominant", "Dormant", "Double", "Doubtful", "Dramatic", "Dreaded", "Dressed",
    "Dried", "Driven", "Dual", "Ductile", "Dutiful", "Dynamic", "Eager", "Early", "Easy",
    "Eccentric", "Eclectic", "Economic", "Edible", "Educated", "Eerie", "Elaborate", "Elated",
    "Elder", "Elected", "Elegant", "Elemental", "Elite", "Eloquent", "Elusive", "Embroidered",
    "Emerald", "Eminent", "Emotional", "Empty", "Enchanted", "Encrypted", "Endearing", "Energetic",
    "Enigmatic", "Enormous", "Entire", "Epic", "Equal", "Errant", "Essential", "Ethical",
    "Euphoric", "Even", "Everyday", "Evil", "Exact", "Excellent", "Excited", "Exclusive", "Exotic",
    "Experimental", "Expert", "Explosive", "Extra", "Exuberant", "Fabled", "Fabulous", "Factual",
    "Faded", "Faint", "Fair", "Faithful", "Fake", "False", "Familiar", "Famous", "Fancy",
    "Fantastic", "Fashionable", "Fast", "Fatal", "Favorite", "Fearless", "Federal", "Feisty",
    "Festive", "Fictional", "Final", "Fine", "Finished", "Firm", "First", "Fishy", "Fit", "Fixed",
    "Flamboyant", "Flat", "Flawed", "Flawless", "Flexible", "Floral", "Fluent", "Flying", "Focused",
    "Folded", "Folk", "Fond", "Foolish", "Forbidden", "Foreign", "Forgetful", "Forgotten", "Formal",
    "Former", "Fortunate", "Found", "Fragile", "Fragrant", "Frank", "Frantic", "Free", "Frequent",
    "Fresh", "Friendly", "Frightened", "Frozen", "Frugal", "Fruity", "Full", "Functional", "Funky",
    "Funny", "Future", "Gallant", "Galvanized", "Gaudy", "General", "Generous", "Genial", "Genuine",
    "Giant", "Gifted", "Gigantic", "Ginger", "Glad", "Glamorous", "Global", "Glorious", "Gold",
    "Good", "Gothic", "Graceful", "Gracious", "Grand", "Granite", "Graphic", "Grateful", "Gravel",
    "Great", "Greedy", "Green", "Grey", "Gripping", "Grizzled", "Groovy", "Grouchy", "Grown",
    "Grumpy", "Guarded", "Guilty", "Gullible", "Gusty", "Habitual", "Half", "Handmade", "Handsome",
    "Handy", "Hanging", "Happy", "Hardy", "Harmless", "Hasty", "Haunted", "Healthy", "Hearty",
    "Helpful", "Helpless", "Heroic", "Hexagonal", "High", "Hilarious", "Hip", "Historic",
    "Homemade", "Honest", "Honorary", "Hopeful", "Hopeless", "Horizontal", "Hot", "Huge", "Humble",
    "Humid", "Hungry", "Hurried", "Hypnotic", "Ideal", "Idle", "Ignored", "Illegal", "Illustrious",
    "Imaginary", "Immortal", "Imperial", "Important", "Impossible", "Improbable", "Improvised",
    "Incredible", "Indigo", "Industrial", "Infamous", "Informal", "Ingenious", "Initial", "Inner",
    "Innocent", "Instant", "Intense", "Interior", "Internal", "Invisible", "Ironic", "Italic",
    "Itchy", "Ivory", "Jaded", "Jazzy", "Jealous", "Jolly", "Jovial", "Joyful", "Joyous",
    "Jubilant", "Juicy", "Jumbo", "Junior", "Just", "Keen", "Kinetic", "Kingly", "Knitted",
    "Knowing", "Known", "Lace", "Lacquered", "Last", "Late", "Latent", "Lateral", "Leafy", "Lean",
    "Learned", "Leather", "Left", "Legal", "Legendary", "Lemonade", "Liquid", "Literal", "Little",
    "Live", "Lively", "Living", "Local", "Lone", "Lonely", "Long", "Loose", "Loud", "Lovely",
    "Loving", "Low", "Loyal", "Lucky", "Lumpy", "Lush", "Lyrical", "Mad", "Magenta", "Magic",
    "Magical", "Magnetic", "Magnificent", "Main", "Major", "Makeshift", "Manual", "Marble",
    "Marine", "Mechanical", "Medieval", "Mediocre", "Medium", "Meek", "Mega", "Merry", "Messy",
    "Metal", "Metallic", "Mighty", "Military", "Milky", "Miniature", "Minor", "Miraculous",
    "Mirthful", "Mischievous", "Miserable", "Missing", "Mobile", "Model", "Modern", "Modest",
    "Modular", "Molten", "Momentary", "Monochrome", "Monthly", "Monumental", "Moral", "Mortal",
    "Motley", "Mysterious", "Mystic", "Mythic", "Naive", "Narrow", "Nasal", "National", "Native",
    "Natural", "Naughty", "Nautical", "Near", "Neat", "Needy", "Negative", "Nervous", "Neutral",
    "New", "Next", "Nice", "Nifty", "Nimble", "Nocturne", "Noble", "Nomadic", "Normal", "Northern",
    "Nostalgic", "Notable", "Novel", "Nuclear", "Numb", "Nutty", "Oblique", "Obscure", "Obvious",
    "Occasional", "Odd", "Official", "Offline", "Oily", "Old", "Olive", "Omega", "Only", "Opaque",
    "Optical", "Optimal", "Orange", "Orderly", "Ordinary", "Organic", "Original", "Ornate", "Other",
    "Outdoor", "Outlaw", "Oval", "Overdue", "Overgrown", "Overnight", "Own", "Painted", "Pale",
    "Paltry", "Partial", "Past", "Pastel", "Patient", "Peculiar", "Perfect", "Perky", "Personal",
    "Petite", "Petty", "Phantom", "Pink", "Pious", "Pixelated", "Plaid", "Plain", "Plastic",
    "Playful", "Pleasant", "Plucky", "Plump", "Pocket", "Poetic", "Pointed", "Polar", "Polite",
    "Popular", "Portable", "Posh", "Positive", "Possible", "Postal", "Potent", "Practical",
    "Precious", "Precise", "Premium", "Pretty", "Previous", "Primal", "Prime", "Private", "Prized",
    "Probable", "Proper", "Proud", "Psychic", "Public", "Puffy", "Pure", "Purple", "Puzzled",
    "Quaint", "Quantum", "Quick", "Quirky", "Quixotic", "Radical", "Random", "Rapid", "Rare",
    "Rational", "Ready", "Real", "Rebel", "Recent", "Reckless", "Red", "Regal", "Regular",
    "Relaxed", "Reliable", "Reluctant", "Remarkable", "Rented", "Repeated", "Rescued", "Reserved",
    "Retired", "Retro", "Reversed", "Rich", "Ridiculous", "Right", "Rigid", "Ripe", "Ritual",
    "Rival", "Roasted", "Robotic", "Romantic", "Rosy", "Rotten", "Round", "Royal", "Rubber", "Ruby",
    "Rural", "Rustic", "Sacred", "Sad", "Safe", "Salty", "Same", "Sandy", "Sane", "Sarcastic",
    "Satisfied", "Scaly", "Scarce", "Scarlet", "Scenic", "Scientific", "Second", "Secondhand",
    "Select", "Selfish", "Senior", "Sensible", "Sentimental", "Serious", "Shabby", "Shady",
    "Shaggy", "Shallow", "Shared", "Shy", "Sick", "Signed", "Silent", "Silly", "Simple", "Sincere",
    "Single", "Sinister", "Skilled", "Skinny", "Slight", "Slim", "Slow", "Small", "Smart", "Smug",
    "Sneaky", "Sober", "Social", "Solid", "Solitary", "Sonic", "Sophisticated", "Sore", "Sour",
    "Southern", "Spare", "Special", "Speedy", "Spicy", "Spirited", "Splendid", "Spoiled", "Spooky",
    "Sporty", "Spotted", "Square", "Stable", "Stale", "Standard", "Steady", "Steel", "Sticky",
    "Stiff", "Still", "Stolen", "Stone", "Strange", "Striped", "Strong", "Stubborn", "Stuck",
    "Studious", "Stunning", "Sturdy", "Stylish", "Subtle", "Suburban", "Sudden", "Sugar", "Summer",
    "Super", "Superb", "Supreme", "Sure", "Surprised", "Suspicious", "Swift", "Symbolic", "Tacky",
    "Tall", "Tame", "Tan", "Tangled", "Tangy", "Tart", "Tasty", "Tattered", "Teal", "Technical",
    "Temporary", "Tense", "Terrible", "Thankful", "Theatrical", "Thin", "Thirsty", "Thrifty",
    "Tidy", "Tight", "Timid", "Tiny", "Tired", "Toasted", "Top", "Total", "Tough", "Toy",
    "Traditional", "Tragic", "Trained", "Tribal", "Tricky", "Trim", "Tropical", "True", "Trusty",
    "Turbo", "Twin", "Typical", "Ultimate", "Ultra", "Unborn", "Uncanny", "Undercover", "Uneven",
    "Unfinished", "Unforgettable", "Unique", "United", "Unknown", "Unlikely", "Unlucky", "Unreal",
    "Unsung", "Untamed", "Unusual", "Upbeat", "Upper", "Upset", "Urban", "Urgent", "Used", "Useful",
    "Useless", "Vacant", "Vague", "Valiant", "Valid", "Vanilla", "Various", "Vegan", "Verbal",
    "Vertical", "Veteran", "Vibrant", "Victorian", "Vigilant", "Vintage", "Violet", "Virtual",
    "Visible", "Visual", "Vital", "Vocal", "Volcanic", "Wacky", "Waiting", "Wary", "Washed",
    "Watchful", "Watery", "Weary", "Weekly", "Weird", "Western", "Wet", "White", "Whole", "Willing",
    "Windy", "Winged", "Winter", "Wise", "Wistful", "Witty", "Wooden", "Working", "Worldly",
    "Worried", "Worthy", "Woven", "Written", "Wrong", "Yearly", "Yellow", "Young", "Youthful",
    "Zany", "Zealous", "Zen", "Zero", "Alabaster", "Almond", "Aluminum", "Amethyst", "Apricot",
    "Aqua", "Auburn", "Azure", "Beige", "Brass", "Burgundy", "Canary", "Caramel", "Cedar",
    "Chestnut", "Cinnamon", "Citrine", "Clay", "Cocoa", "Coffee", "Cotton", "Cream", "Denim",
    "Flannel", "Fuchsia", "Garnet", "Glazed", "Granola", "Hazel", "Honey", "Jade", "Jasmine",
    "Khaki", "Lavender", "Lilac", "Linen", "Maroon", "Mauve", "Mustard", "Navy", "Nickel", "Nylon",
    "Ochre", "Orchid", "Paisley", "Peach", "Pearl", "Peppered", "Pewter", "Pine", "Plum",
    "Porcelain", "Raspberry", "Rose", "Rust", "Saffron", "Salmon", "Sandstone", "Sesame", "Sienna",
    "Silk", "Tangerine", "Terracotta", "Tin", "Titanium", "Topaz", "Turquoise", "Tweed",
    "Vermilion", "Wax", "Wheat", "Wicker", "Wine", "Zinc", "Analog", "Atonal", "Baritone", "Bluesy",
    "Brassy", "Cinematic", "Classical", "Dubby", "Dubbed", "Folky", "Harmonic", "Jazzed", "Lofi",
    "Melodic", "Minimal", "Modal", "Motown", "Operatic", "Orchestral", "Percussive", "Poppy",
    "Punk", "Rhythmic", "Rocky", "Soulful", "Stereo", "Swingy", "Symphonic", "Synthetic", "Tonal",
    "Tuneful", "Vinyl", "Absolute", "Adjacent", "Aerobic", "Alphabetic", "Ambidextrous",
    "Approximate", "Arbitrary", "Asymmetric", "Binding", "Bonus", "Celebrated", "Certified",
    "Chaotic", "Chronic", "Clandestine", "Collective", "Colonial", "Compulsive", "Conditional",
    "Confidential", "Contagious", "Continental", "Counterfeit", "Cursed", "Customary", "Decaf",
    "Defective", "Deliberate", "Detached", "Disposable", "Distracted", "Disputed", "Doomed",
    "Downtown", "Eastern", "Exiled", "Expired", "Famished", "Fictitious", "Frivolous", "Hallowed",
    "Haphazard", "Hereditary", "Hypothetical", "Illicit", "Immaculate", "Imported", "Incognito",
    "Inflatable", "Insured", "Interim", "Invincible", "Irregular", "Legitimate", "Licensed",
    "Mandatory", "Marginal", "Melodramatic", "Mismatched", "Misplaced", "Mistaken", "Mutant",
    "Nameless", "Neglected", "Notorious", "Obsolete", "Optional", "Overpriced", "Overrated",
    "Patented", "Peripheral", "Perpetual", "Pirated", "Postponed", "Prehistoric", "Premature",
    "Prepaid", "Probationary", "Prototype", "Provisional", "Questionable", "Recycled", "Redundant",
    "Refurbished", "Reheated", "Rejected", "Renegade", "Reusable", "Rogue", "Runaway", "Sabotaged",
    "Scandalous", "Seasonal", "Sequential", "Simulated", "Smuggled", "Spontaneous", "Subliminal",
    "Superficial", "Surplus", "Tentative", "Theoretical", "Ticklish", "Unauthorized", "Unclaimed",
    "Undecided", "Underrated", "Unexpected", "Unofficial", "Unplugged", "Unpredictable", "Unsolved",
    "Untitled", "Upcycled", "Vacuum", "Voluntary", "Wanted", "Adamant", "Affable", "Ailing",
    "Alleged", "Aloof", "Amiable", "Angular", "Arcane", "Ardent",
};
// Pins the general adjectives at 1156, the largest list here. Every entry is a single word.
// Several spellings also appear in the noun list, for example "Giant", "Amber", "Coral", "Marble"
// and "Ivory". That lets "{A} {N}" land on "Giant Giant", a repeat of a word of three or more
// letters that hasRepeatedWord is written to catch. The mood lists that follow hold 64 to 91
// entries each, so any single mood word comes up far more often in its list than a general one
// does here.
static_assert(std::size(kGeneralAdjectives) == 1156);

// {A}: bright adjectives.
constexpr const char* kBrightAdjectives[] = {
    "Glass", "Crystal", "Silver", "Neon", "Brittle", "Shiny", "Icy", "Polished", "Prism",
    "Sparkling", "Glinting", "Diamond", "Bright", "Brilliant", "Radiant", "Gleaming", "Glossy",
    "Lucid", "Luminous", "Dazzling", "Twinkling", "Glittering", "Shimmering", "Sunlit", "Sunny",
    "Beaming", "Blazing", "Vivid", "Clear", "Crisp", "Frosted", "Frosty", "Glacial", "Chrome",
    "Platinum", "Pearly", "Mirrored", "Lustrous", "Gilded", "Starlit", "Starry", "Laser", "Halogen",
    "Fluorescent", "Iridescent", "Opaline", "Translucent", "Transparent", "Clean", "Tinkling",
    "Chiming", "Ringing", "Shrill", "Piercing", "Airy", "Light", "Daylight", "Morning", "Dawn",
    "Solar", "Stellar", "Celestial", "Angelic", "Heavenly", "Sugary", "Zesty", "Citrus", "Lemon",
    "Mint", "Peppermint", "Spearmint", "Sleek", "Spotless", "Gleamy", "Flashing", "Flashy",
    "Glowing", "Incandescent", "Effervescent", "Fizzy", "Bubbly",
};
// Pins the 81 bright adjectives. Each is a single word. The first on the list of SoundProfile
// fields is brightness, but which list pickAdjective reads for a given profile is decided in that
// function, not here. Some spellings overlap the noun list ("Crystal", "Diamond", "Chrome",
// "Platinum"), and "Dawn" is also a pad noun. These overlaps can produce doubled words under "{A}
// {N}" or "{A} {C}".
static_assert(std::size(kBrightAdjectives) == 81);

// {A}: dark adjectives.
constexpr const char* kDarkAdjectives[] = {
    "Murky", "Smoky", "Dusky", "Woolen", "Sunken", "Shadow", "Muffled", "Heavy", "Moonless", "Tar",
    "Coal", "Overcast", "Dark", "Dim", "Gloomy", "Shadowy", "Somber", "Bleak", "Grim", "Inky",
    "Pitch", "Ebony", "Onyx", "Sooty", "Ashen", "Charcoal", "Obsidian", "Umber", "Sepia",
    "Mahogany", "Walnut", "Oaken", "Leaden", "Slate", "Stormy", "Cloudy", "Foggy", "Misty", "Hazy",
    "Clouded", "Nocturnal", "Midwinter", "Twilit", "Dusk", "Nightly", "Thick", "Dense", "Dull",
    "Muted", "Blunted", "Padded", "Wrapped", "Buried", "Deep", "Subterranean", "Underground",
    "Cellar", "Cavern", "Burrowed", "Hooded", "Cloaked", "Veiled", "Masked", "Hidden", "Secretive",
    "Brooding", "Moody", "Mournful", "Melancholic", "Sullen", "Dreary", "Drab", "Rainy", "Damp",
    "Soggy", "Boggy", "Swampy", "Marshy", "Muddy", "Earthy", "Peaty", "Loamy", "Mossy", "Rooted",
    "Woody", "Smoldering", "Sunless", "Starless", "Lightless", "Blackened", "Tarnished",
};
// Pins the 91 dark adjectives, the longest of the mood lists. Each is a single word. "Coal",
// "Onyx", "Obsidian", "Slate", "Walnut" and "Dusk" also appear in the noun list, so "{A} {N}" can
// repeat them. "Cellar" also appears among the places, but no pattern pairs {A} with {P}, so that
// overlap never shows in a name. When adding to this list, check the other lists for the same
// spelling if doubled words matter.
static_assert(std::size(kDarkAdjectives) == 91);

// {A}: harsh adjectives.
constexpr const char* kHarshAdjectives[] = {
    "Rusted", "Serrated", "Angry", "Jagged", "Broken", "Corroded", "Shattered", "Scorched",
    "Grinding", "Torn", "Frayed", "Overdriven", "Harsh", "Abrasive", "Acidic", "Aggressive",
    "Barbed", "Biting", "Blistered", "Bitter", "Brutal", "Brash", "Burnt", "Caustic", "Chipped",
    "Clipped", "Cracked", "Crunchy", "Crushed", "Cutting", "Damaged", "Dented", "Distorted",
    "Dirty", "Feral", "Fierce", "Fractured", "Fried", "Fuzzed", "Gnarled", "Gnashing", "Gritty",
    "Growling", "Hostile", "Howling", "Irate", "Knotted", "Mangled", "Nasty", "Noisy", "Prickly",
    "Punchy", "Rabid", "Ragged", "Raging", "Rasping", "Raspy", "Raw", "Rough", "Rowdy", "Ruined",
    "Ruptured", "Savage", "Scraped", "Scratched", "Scratchy", "Screeching", "Searing", "Severed",
    "Sharp", "Shredded", "Sizzled", "Snarling", "Spiked", "Spiky", "Splintered", "Stinging",
    "Strident", "Thorny", "Toxic", "Twisted", "Unhinged", "Venomous",
};
// Pins the 83 harsh adjectives, which run from damage words ("Rusted", "Cracked") to driven-sound
// words ("Overdriven", "Distorted", "Fuzzed"). All are single words. "Howling" is also a gerund,
// but {A} and {V} never share a pattern. A harsh adjective next to a grit noun, such as "Jagged
// Crunch", gives names of two words and usually under 20 bytes.
static_assert(std::size(kHarshAdjectives) == 83);

// {A}: soft adjectives.
constexpr const char* kSoftAdjectives[] = {
    "Soft", "Hushed", "Warm", "Pillowy", "Tender", "Mellow", "Downy", "Calm", "Sleepy", "Satin",
    "Gentle", "Drowsy", "Balmy", "Blanketed", "Breezy", "Buttery", "Cashmere", "Cottony", "Cozy",
    "Creamy", "Cuddly", "Cushioned", "Delicate", "Dreamy", "Feathery", "Fleecy", "Fluffy", "Furry",
    "Gauzy", "Honeyed", "Lulling", "Mild", "Misted", "Peaceful", "Placid", "Plush", "Powdery",
    "Quilted", "Restful", "Sedate", "Serene", "Silken", "Silky", "Slumbering", "Smooth", "Snug",
    "Soothing", "Sugared", "Supple", "Sweet", "Tranquil", "Tepid", "Toasty", "Unhurried", "Velour",
    "Velvety", "Wispy", "Woolly", "Yielding", "Lullaby", "Languid", "Lenient", "Docile", "Doting",
    "Kind", "Benign", "Cosy", "Nestled",
};
// Pins the 68 soft adjectives. Each is a single word. "Calm" matches the abstract noun "Calm" and
// "Lullaby" matches the noun "Lullaby", so "{A} {X}" or "{A} {N}" can double them. Both spellings,
// "Cozy" and "Cosy", are listed as separate entries, which gives that word twice the chance of any
// other entry when this list is the one drawn from.
static_assert(std::size(kSoftAdjectives) == 68);

// {A}: spacious adjectives.
constexpr const char* kSpaciousAdjectives[] = {
    "Distant", "Cavernous", "Echoing", "Vast", "Submerged", "Drowned", "Endless", "Faraway",
    "Underwater", "Spacious", "Infinite", "Abyssal", "Airborne", "Ambient", "Astral", "Boundless",
    "Cosmic", "Deepwater", "Expansive", "Far", "Floating", "Galactic", "Ghostly", "Hollow",
    "Immense", "Interstellar", "Limitless", "Lofty", "Lunar", "Massive", "Measureless", "Open",
    "Orbital", "Outer", "Remote", "Resonant", "Reverberant", "Roomy", "Skyward", "Soaring",
    "Stratospheric", "Sweeping", "Towering", "Unbounded", "Vaulted", "Voluminous", "Wide",
    "Widescreen", "Yawning", "Oceanic", "Planetary", "Spectral", "Panoramic", "Aerial", "Arching",
    "Nebulous", "Bottomless", "Offshore", "Hovering", "Eternal", "Horizon", "Mountainous",
    "Sprawling", "Fathomless",
};
// Pins the 64 spacious adjectives, the shortest mood list. Each is a single word. "Horizon" is
// both an entry here and a pad noun, so "{A} {C}" can produce "Horizon Horizon". "Echoing",
// "Floating" and "Soaring" are also gerunds, which cannot meet these in one name because no
// pattern holds both {A} and {V}.
static_assert(std::size(kSpaciousAdjectives) == 64);

// {A}: wobbly adjectives.
constexpr const char* kWobblyAdjectives[] = {
    "Wobbly", "Drifting", "Seasick", "Wandering", "Fidgety", "Swirling", "Restless", "Woozy",
    "Swaying", "Tumbling", "Unsteady", "Bobbing", "Bouncy", "Bendy", "Rubbery", "Jiggly", "Wiggly",
    "Wavy", "Warped", "Wonky", "Shaky", "Shimmying", "Jittery", "Twitchy", "Quivering", "Trembling",
    "Wavering", "Rocking", "Rolling", "Lurching", "Staggering", "Tipsy", "Dizzy", "Giddy", "Loopy",
    "Spinning", "Twirling", "Whirling", "Spiraling", "Orbiting", "Circling", "Meandering", "Roving",
    "Rambling", "Zigzag", "Slippery", "Sliding", "Slinky", "Springy", "Elastic", "Stretchy",
    "Gelatinous", "Wibbly", "Flapping", "Fluttering", "Flickering", "Pulsing", "Throbbing",
    "Undulating", "Oscillating", "Rippling", "Sloshing", "Splashy", "Seesaw", "Pendulous",
    "Swinging", "Nodding", "Teetering", "Tottering", "Wayward", "Fickle", "Jumpy", "Skittish",
    "Antsy", "Squiggly", "Wriggling", "Slithering", "Floppy", "Lopsided", "Phasing",
};
// Pins the 80 wobbly adjectives. Many are -ing forms shared with the gerund list, such as
// "Spinning", "Orbiting" and "Pulsing". "Phasing" sits next to the movement noun "Phase", but the
// two spell different words, so a name like "Phasing Phase" has no exact repeat. All entries are
// single words, as in every adjective list here.
static_assert(std::size(kWobblyAdjectives) == 80);

// {C}: bass nouns.
constexpr const char* kBassNouns[] = {
    "Bass", "Sub", "Low End", "Rumble", "Growl", "Floor", "Thump", "Boom", "Bump", "Foundation",
    "Heft", "Undertow", "Bottom", "Quake", "Groundswell", "Bassline", "Subwoofer", "Weight",
    "Pressure", "Thud", "Drop", "Low Rider", "Octave Down", "Bedrock", "Earthquake", "Reese",
};
// Pins the 26 bass nouns. Three entries are two words: "Low End", "Low Rider" and "Octave Down".
// The {C} lists each hold 23 to 27 entries. With an equal pick, one bass noun comes up once in 26
// draws from this list, against once in 1058 for a general noun. That makes class nouns the most
// repeated part of names across many presets.
static_assert(std::size(kBassNouns) == 26);

// {C}: pluck nouns.
constexpr const char* kPluckNouns[] = {
    "Pluck", "Stab", "Blip", "Ping", "Tick", "Chirp", "Hit", "Pop", "Zap", "Click", "Plink",
    "Twang", "Pick", "Snap", "Flick", "Tap", "Knock", "Pizz", "Bleep", "Peck", "Spark", "Dot",
    "Chip", "Plonk", "Strum", "Bounce", "Drip",
};
// Pins the 27 pluck nouns, the longest of the class-noun lists. With an equal pick, each has a
// chance of 1/27, about 3.7 percent, per draw from this list. All entries are single words of at
// most six letters, so a pluck noun adds at most seven bytes, space included, to a name.
static_assert(std::size(kPluckNouns) == 27);

// {C}: pad nouns.
constexpr const char* kPadNouns[] = {
    "Pad", "Drone", "Swell", "Wash", "Bloom", "Haze", "Choir", "Cloud", "Mist", "Aura", "Halo",
    "Veil", "Blanket", "Glow", "Horizon", "Texture", "Atmosphere", "Canvas", "Tide", "Fog",
    "Nebula", "Carpet", "Ether", "Cushion", "Dawn", "Daydream",
};
// Pins the 26 pad nouns. Several share a spelling with the noun list: "Cloud", "Blanket",
// "Horizon", "Tide", "Nebula" and "Fog". "{N} {C}" can therefore produce "Cloud Cloud", and
// "Horizon" also doubles with the spacious adjective of the same spelling. All entries are single
// words.
static_assert(std::size(kPadNouns) == 26);

// {C}: lead nouns.
constexpr const char* kLeadNouns[] = {
    "Lead", "Line", "Solo", "Whistle", "Voice", "Siren", "Cry", "Howl", "Anthem", "Chant", "Melody",
    "Riff", "Hook", "Call", "Scream", "Sermon", "Song", "Yodel", "Wail", "Hymn", "Lick", "Theme",
    "Fanfare", "Aria", "Tune", "Motif",
};
// Pins the 26 lead nouns. "Whistle", "Hymn" and "Fanfare" also appear in the noun list, so "{N}
// {C}" can double them, as in "Whistle Whistle". All entries are single words. "Whistle" appears
// only once here, unlike the deliberate duplicates in the plain pattern list, so it has the same
// odds as any other lead noun.
static_assert(std::size(kLeadNouns) == 26);

// {C}: keys nouns.
constexpr const char* kKeysNouns[] = {
    "Keys", "Bells", "Tines", "Organ", "Chimes", "Mallets", "Glock", "Piano", "Celesta", "Marimba",
    "Toy Piano", "Zither", "Harpsichord", "Clavinet", "Vibes", "Music Box", "Dulcimer", "Kalimba",
    "Harp", "Keyboard", "Carillon", "Spinet", "Xylophone",
};
// Pins the 23 keys nouns. "Toy Piano" and "Music Box" are two words each. "Piano", "Harp",
// "Dulcimer", "Xylophone", "Carillon" and "Keyboard" also appear in the noun list. Worked case:
// "{N} {C}" with "Piano" and "Toy Piano" gives "Piano Toy Piano". "Piano" occurs twice there, so
// hasRepeatedWord reports it even though the two entries differ.
static_assert(std::size(kKeysNouns) == 23);

// {C}: grit nouns.
constexpr const char* kGritNouns[] = {
    "Grit", "Rasp", "Buzz", "Shard", "Crunch", "Fuzz", "Snarl", "Grind", "Bite", "Crackle",
    "Scrape", "Sizzle", "Gravel", "Rattle", "Clang", "Sludge", "Snag", "Burr", "Scuzz", "Splinter",
    "Friction", "Drill", "Chainsaw",
};
// Pins the 23 grit nouns. "Friction" is also an abstract noun, so "{X} {C}" can give "Friction
// Friction". "Drill" is also in the noun list and "Gravel" among the general adjectives, which
// opens the same kind of repeat through "{N} {C}" and "{A} {C}". All entries are single words.
static_assert(std::size(kGritNouns) == 23);

// {C}: movement nouns.
constexpr const char* kMovementNouns[] = {
    "Wobble", "Drift", "Pulse", "Shimmer", "Flutter", "Swirl", "Warble", "Churn", "Flicker",
    "Jitter", "Ripple", "Tremor", "Wave", "Sway", "Spin", "Wander", "Tremble", "Throb", "Sweep",
    "Phase", "Spiral", "Eddy", "Whirl", "Undulation", "Vortex",
};
// Pins the 25 movement nouns. "Spiral" also appears in the noun list, so "{N} {C}" can double it.
// Most entries are bare verb stems ("Drift", "Pulse", "Sway") rather than the -ing forms in the
// gerund and wobbly lists. A name such as "Drifting Drift" therefore holds two different words and
// is not a repeat.
static_assert(std::size(kMovementNouns) == 25);

// {C}: breath nouns.
constexpr const char* kBreathNouns[] = {
    "Breath", "Air", "Hiss", "Wind", "Static", "Dust", "Spray", "Steam", "Breeze", "Exhale",
    "Whisper", "Whoosh", "Sigh", "Gust", "Draft", "Puff", "Rustle", "Sand", "Smoke", "Vapour",
    "Murmur", "Flurry", "Hush", "Fizz", "Gasp", "Snow",
};
// Pins the 26 breath nouns. "Static" matches the abstract noun "Static" and "Gust" matches the
// noun "Gust", so those pairs can double under "{X} {C}" or "{N} {C}". All entries are single
// words of at most seven letters.
static_assert(std::size(kBreathNouns) == 26);

// {I}: invented words are onset, vowel, optional coda and vowel, ending.
constexpr const char* kOnsets[] = {
    "B", "Bl", "Br", "D", "Dr", "F", "Fl", "G", "Gl", "Gr", "K", "Kr", "M", "N", "P", "Pl", "Qu",
    "S", "Sk", "Sn", "St", "T", "Th", "Tr", "V", "Vr", "Z", "X", "Sh", "Ch",
};
// Pins the 30 onsets. Each onset starts with a capital letter, while the vowel, coda and ending
// pieces are all lowercase. Joined in the order given above, an invented word is therefore
// capitalised like the table entries: "Bl" + "o" + "rk" + "u" + "ster" gives "Blorkuster".
// Nineteen onsets are two letters and eleven are one.
static_assert(std::size(kOnsets) == 30);

// Vowel pieces, used once always and a second time whenever a coda is taken, by the structure
// noted above. Six are single letters, counting "y". Five are pairs: "oo", "ai", "ei", "ou" and
// "au".
constexpr const char* kVowels[] = {
    "a", "e", "i", "o", "u", "oo", "ai", "ei", "ou", "y", "au",
};
// Pins the 11 vowels. A second vowel follows a coda, so with the order given above a coda is never
// the last letters of the word. A run of consonants can only appear where a coda meets the ending,
// as with "nd" + "a" + "x".
static_assert(std::size(kVowels) == 11);

// Coda pieces, taken only on the optional branch. Thirteen are single consonants and seven are
// pairs, such as "nd", "rk" and "zz". A coda is always followed by a vowel, so none of these
// combinations has to be pronounceable at the very end of a word.
constexpr const char* kCodas[] = {
    "b", "d", "g", "k", "l", "m", "n", "p", "r", "s", "t", "v", "z", "nd", "rk", "mp", "st", "nt",
    "lb", "zz",
};
// Pins the 20 codas. Paired with the 11 vowels, the optional middle has 220 fillings, plus the
// choice of leaving it out, for 221 ways in all.
static_assert(std::size(kCodas) == 20);

// Ending pieces close every invented word. They range from one letter ("x", "o", "a") to five
// ("otron"). Worked bounds: the shortest word is onset, vowel and ending at one byte each, as in
// "B" + "a" + "x" = "Bax", 3 bytes. The longest is 2 + 2 + 2 + 2 + 5 = 13 bytes, with every piece
// at its maximum.
constexpr const char* kEndings[] = {
    "x", "ex", "ix", "ox", "otron", "ulon", "ine", "o", "a", "us", "ar", "ik", "orp", "um", "en",
    "ette", "ia", "on", "le", "mo", "ster",
};
// Pins the 21 endings. Built as described above, the pieces give at most 30 × 11 × 221 × 21 =
// 1,531,530 spellings. There are fewer distinct words where different splits spell the same
// letters, such as "B" + "a" + "x" and "B" + "a" + "x" reached through different vowel or ending
// pieces that happen to match.
static_assert(std::size(kEndings) == 21);

// clang-format on

} // namespace

// The joke list is passed first and the plain list second. These positions have to match the
// member order of PresetNameTemplateTables; swapping them would swap which list the one-in-eight
// draw reads. makeFrom takes a PresetNameTemplateTables argument, so a different pair of pattern
// lists can be supplied in place of this object.
const PresetNameTemplateTables presetNameTemplates{kJokeTemplates, kPlainTemplates};

// The lists are handed over by position, so their order must follow the member order of
// PresetNameWordTables. The inner braces fill two grouped members. The adjectives go general
// first, then bright, dark, harsh, soft, spacious and wobbly. The class nouns go bass, pluck, pad,
// lead, keys, grit, movement and breath. Inserting a new list in the middle shifts every list
// after it. The arrays and their literals have static storage duration, so any pointer this object
// keeps into them stays valid for the whole run.
const PresetNameWordTables presetNameWords{
    kNouns,
    kObjects,
    kPlaces,
    kGerunds,
    kAbstracts,
    {kGeneralAdjectives, kBrightAdjectives, kDarkAdjectives, kHarshAdjectives, kSoftAdjectives,
     kSpaciousAdjectives, kWobblyAdjectives},
    {kBassNouns, kPluckNouns, kPadNouns, kLeadNouns, kKeysNouns, kGritNouns, kMovementNouns,
     kBreathNouns},
    kOnsets,
    kVowels,
    kCodas,
    kEndings,
};

} // namespace zorvalinth
