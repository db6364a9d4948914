#include "drive_evaluation.h"

#include "temperature.h"

DriveEvaluation evaluateDrive(const DriveData &drive, Api &api)
{
    DriveEvaluation evaluation;
    evaluation.attributes = drive.findAttributes(evaluatedNames());
    evaluation.health = calculateHealth(evaluation.attributes, api);
    evaluation.temperature = calculateTemp(drive.findAttributes(temperatureNames()));
    return evaluation;
}
