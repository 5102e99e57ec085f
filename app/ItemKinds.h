#pragma once

class ItemFactory;

// Registers every item kind of the program with the factory. Called once, before the first
// lookup; each item class adds its tag here.
void registerProgramItemKinds();
