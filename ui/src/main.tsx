import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './theme/theme.css';
import { TimerApp } from './timer/TimerApp';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <TimerApp />
  </StrictMode>,
);
