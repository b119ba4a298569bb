#pragma once
// A replayed file sample shown as if the logger had just sent it: the report generator's replay
// copies each sample it feeds into the live values, so that the live windows (and anything else
// reading them) follow the replay as they follow the stream.
class TComms;
class TGlobalVariables;

// Sample `index` of file slot `slot` into `comms`. `deviation` is the centre-line deviation the
// replay accumulated for that sample. Values are stored in the units the stream decoder stores
// them in (height in the chosen distance unit, vertical velocity in metres per second, speed
// also in knots); the status flag reaches the logger's facts through TComms::SetSatsStatusBit5.
void MirrorSampleIntoLiveValues(const TGlobalVariables &model, int slot, int index,
                                double deviation, TComms &comms);
