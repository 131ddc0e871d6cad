import { assembleTable } from '../assemble';
import { accountTexts } from './account';
import { captureTexts } from './capture';
import { frameTexts } from './frame';
import { settingsTexts } from './settings';

export const ru = assembleTable(frameTexts, captureTexts, accountTexts, settingsTexts);
